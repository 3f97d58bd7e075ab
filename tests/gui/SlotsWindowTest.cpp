// The slots in a real window under Xvfb against the embedded local server: one spin through the
// scene's buttons, saved as a screenshot. Everything a run leaves (screenshot, log) stays in the build folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "support/ChildProcess.h"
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
  EXPECT_GT(picture.ShareNear(kCardFace, 20), 0.02) << "no card faces on the reels";
  const auto status = app.Wait(60s);
  ASSERT_TRUE(status) << "still running; see " << app.Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "see " << app.Log();
}

}  // namespace
}  // namespace kp::gui
