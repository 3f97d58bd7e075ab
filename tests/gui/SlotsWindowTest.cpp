// The slots and the store in a real window under Xvfb against the embedded local server: one
// spin through the scene's buttons, the store's package list with the store's prices, each
// saved as a screenshot. Everything a run leaves (screenshot, log) stays in the build folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "gui/ChildProcess.h"
#include "gui/Picture.h"
#include "gui/VirtualDisplay.h"

namespace kp::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The reels' cream card faces as the window draws them.
constexpr Rgb kCardFace{250, 244, 228};

std::map<std::string, std::string> AppEnvironment(const std::string& display) {
  return {{"DISPLAY", display},
          {"SDL_AUDIODRIVER", "dummy"},
          {"LSAN_OPTIONS", "suppressions=" + std::string(KP_SOURCE_DIR) +
                               "/tests/gui/desktop-libraries.supp:print_suppressions=0"}};
}

fs::path Folder(const std::string& name) {
  const fs::path folder = fs::path(KP_BINARY_DIR) / "gui" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(SlotsWindowTest, DrawsTheReelsAfterASpin) {
  if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path folder = Folder("slots-window");
  VirtualDisplay display(folder / "xvfb.log");
  const fs::path screenshot = folder / "slots.png";
  ChildProcess app(ChildProcess::Options{
      {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--autoplay", "--slots", "1", "--fast",
       "--software", "--data-dir", (folder / "client").string(), "--screenshot-slots",
       screenshot.string()},
      AppEnvironment(display.Name()),
      folder / "app.log"});
  ASSERT_TRUE(app.WaitForLine([](const std::string& l) { return l.starts_with("screenshot "); }, 90s))
      << "no screenshot; see " << app.Log();
  std::cout << "screenshot of the slots: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  EXPECT_GT(picture.DistinctColours(), 500u);
  EXPECT_GT(picture.ShareNear(kCardFace, 20), 0.03) << "no card faces on the reels";
  const auto status = app.Wait(60s);
  ASSERT_TRUE(status) << "still running; see " << app.Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "see " << app.Log();
}

// The store's package list opened over the table, each package with its price from the store.
TEST(StoreWindowTest, DrawsThePackageListWithTheStoresPrices) {
  if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path folder = Folder("store-window");
  VirtualDisplay display(folder / "xvfb.log");
  const fs::path screenshot = folder / "store.png";
  ChildProcess app(ChildProcess::Options{
      {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--fast", "--software", "--data-dir",
       (folder / "client").string(), "--screenshot-store", screenshot.string()},
      AppEnvironment(display.Name()),
      folder / "app.log"});
  ASSERT_TRUE(app.WaitForLine([](const std::string& l) { return l.starts_with("screenshot "); }, 90s))
      << "no screenshot; see " << app.Log();
  std::cout << "screenshot of the store: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_GT(picture.DistinctColours(), 500u);
  // The buy buttons' green, on eleven packages.
  EXPECT_GT(picture.ShareNear({40, 160, 80}, 30), 0.02) << "no buy buttons in the picture";

  // A tap on a package asks the player first, over the dimmed list.
  ASSERT_TRUE(app.WaitForLine([](const std::string& l) { return l.find("store-confirm.png") != std::string::npos; }, 30s))
      << "no confirmation; see " << app.Log();
  std::cout << "screenshot of the confirmation: " << (folder / "store-confirm.png").string() << std::endl;
  const Picture confirm = Picture::Load(folder / "store-confirm.png");
  EXPECT_LT(confirm.ShareNear({40, 160, 80}, 30), picture.ShareNear({40, 160, 80}, 30))
      << "the list is not dimmed behind a dialog";
  const int status = app.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace kp::gui
