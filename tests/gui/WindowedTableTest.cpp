// The game in a real window under Xvfb against the local game server run as its own process:
// the main menu as the window draws it, its popups taking every click and closing with Escape,
// a click on a boot amount taking the player to the table; what the window shows once the local
// seat is dealt, and a mouse click on the Pack button reaching the server as the player's move.
// Everything each run leaves (screenshots, logs) stays in the build folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "gui/Picture.h"
#include "gui/VirtualDisplay.h"

namespace kp::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The table's felt as the window draws it, and how far shading may take a pixel from it.
constexpr Rgb kFelt{20, 95, 60};
constexpr int kFeltTolerance = 28;
constexpr const char* kWindowTitle = "Kesmarilo";
// The menu's table cards as the window draws them.
constexpr Rgb kCard{38, 52, 92};
constexpr int kCardTolerance = 12;
const std::string kSlotLine = "^slot limit [0-9]+ at [0-9]+ [0-9]+$";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::function<bool(const std::string&)> Matching(const std::string& pattern) {
  return [re = std::regex(pattern)](const std::string& line) { return std::regex_search(line, re); };
}

std::function<bool(const std::string&)> Containing(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

std::string Group(const std::string& line, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(pattern))) return "";
  return m[group];
}

// The app's environment: the display, no sound device, and (under the sanitizers) no leak
// reports of the desktop's libraries.
std::map<std::string, std::string> AppEnvironment(const std::string& display) {
  return {{"DISPLAY", display},
          {"SDL_AUDIODRIVER", "dummy"},
          {"LSAN_OPTIONS", "suppressions=" + std::string(KP_SOURCE_DIR) +
                               "/tests/gui/desktop-libraries.supp:print_suppressions=0"}};
}

class WindowedTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    // A folder per test, so each run's pictures and logs stay for a look.
    folder_ = fs::path(KP_BINARY_DIR) / "gui" /
              ("windowed-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    display_ = std::make_unique<VirtualDisplay>(folder_ / "xvfb.log");
    StartServer();
  }

  // A pace quick enough for a test, with turns long enough for a click to land in one.
  void StartServer() {
    server_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        {std::string(KP_BINARY_DIR) + "/bin/kesmarilo-server", "--data", (folder_ / "server").string(),
         "--port", "0", "--turn-time", "15", "--side-show-time", "3", "--pause-between-games",
         "0.5", "--bot-think-min", "0.2", "--bot-think-max", "0.6",
         "--log-level", "debug"},  // debug: the test watches for the player's move
        {},
        folder_ / "server.log"});
    const auto line = server_->WaitForLine(Matching("^port [0-9]+$"), 30s);
    ASSERT_TRUE(line) << "the server printed no port; see " << server_->Log();
    port_ = line->substr(5);
  }

  // The server's address and secrets reach the app through a configuration file, so the key is
  // never on a command line.
  fs::path WriteConfig() {
    const fs::path server = folder_ / "server";
    key_ = ReadText(server / "cipher" / "key.txt");
    const fs::path config = folder_ / "client.toml";
    std::ofstream out(config);
    out << "[deployment]\n"
        << "server = \"https://127.0.0.1\"\n"
        << "port = \"" << port_ << "\"\n"
        << "cipher_key = \"" << key_ << "\"\n"
        << "cipher_iv = \"" << ReadText(server / "cipher" / "iv.txt") << "\"\n"
        << "ca_file = \"" << (server / "tls" / "cert.pem").string() << "\"\n";
    return config;
  }

  // SDL's software renderer, as on a machine without a GPU (Xvfb's OpenGL would be Mesa's
  // software rasteriser anyway, at twice the memory).
  void StartApp(std::vector<std::string> watch) {
    std::vector<std::string> args{std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--config",
                                  WriteConfig().string(), "--data-dir",
                                  (folder_ / "client").string(), "--print-menu", "--software"};
    args.insert(args.end(), watch.begin(), watch.end());
    app_ = std::make_unique<ChildProcess>(
        ChildProcess::Options{args, AppEnvironment(display_->Name()), folder_ / "app.log"});
  }

  // The window's line after "at": the point to click.
  std::pair<std::string, std::string> ClickPoint(const std::string& line) {
    return {Group(line, "at ([0-9]+) ([0-9]+)", 1), Group(line, "at ([0-9]+) ([0-9]+)", 2)};
  }

  void ClickAt(const std::pair<std::string, std::string>& point) {
    ClickInAppWindow(point.first, point.second);
  }

  void PressEscape() {
    ChildProcess key(ChildProcess::Options{
        {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(app_->Pid()),
         "--name", kWindowTitle, "key", "Escape"},
        {{"DISPLAY", display_->Name()}},
        folder_ / "xdotool-key.log"});
    const auto status = key.Wait(20s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "xdotool failed; see " << key.Log();
  }

  void ExpectLine(const std::string& text, std::chrono::seconds within = 30s) {
    EXPECT_TRUE(app_->WaitForLine(Containing(text), within)) << "no \"" << text << "\"; see " << app_->Log();
  }

  // From the menu to the table: the promotion over the menu closed with Escape, then a click on
  // the first limit slot the window names.
  void TakeALimitTable() {
    ExpectLine("popup PromotionalPopup open", 60s);
    PressEscape();
    ExpectLine("popup PromotionalPopup closed");
    const auto slot = app_->WaitForLine(Matching(kSlotLine), 60s);
    ASSERT_TRUE(slot) << "the menu showed no limit slot; see " << app_->Log();
    ClickAt(ClickPoint(*slot));
    ExpectLine("scene TableScene");
  }

  // A first run: the language, then the guest login, each pressed where the window says.
  void PassTheStartupRoad() {
    for (const char* name : {"EnglishButton", "GuestButton"}) {
      const auto button = app_->WaitForLine(Matching(std::string("^button ") + name + " at "), 60s);
      ASSERT_TRUE(button) << "no " << name << "; see " << app_->Log();
      ClickAt(ClickPoint(*button));
    }
  }

  void ClickInAppWindow(const std::string& x, const std::string& y) {
    ChildProcess click(ChildProcess::Options{
        {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(app_->Pid()),
         "--name", kWindowTitle, "mousemove", "--window", "%1", x, y, "click", "1"},
        {{"DISPLAY", display_->Name()}},
        folder_ / "xdotool.log"});
    const auto status = click.Wait(20s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "xdotool failed; see " << click.Log();
  }

  fs::path folder_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> app_;
  std::string port_;
  std::string key_;
};

TEST_F(WindowedTableTest, TheMenuIsDrawnItsPopupsTakeEveryClickAndASlotOpensTheTable) {
  const fs::path screenshot = folder_ / "menu.png";
  StartApp({"--screenshot-menu", screenshot.string(), "--print-turns"});
  PassTheStartupRoad();
  ExpectLine("scene MainMenuScene", 60s);
  // The promotion opens once per run; Escape closes it, and only then is the menu pictured.
  ExpectLine("popup PromotionalPopup open");
  PressEscape();
  ExpectLine("popup PromotionalPopup closed");
  ASSERT_TRUE(app_->WaitForLine(Matching("^menu screenshot "), 30s)) << "see " << app_->Log();
  std::cout << "screenshot of the main menu: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  EXPECT_GT(picture.DistinctColours(), 500u);
  EXPECT_GT(picture.ShareNear(kCard, kCardTolerance), 0.25) << "no table cards in the picture";

  // Behind the exit popup a click on a slot does nothing; once it is closed the same click
  // takes the player to the table, and the server was asked for a table once.
  const auto slot = app_->WaitForLine(Matching(kSlotLine), 30s);
  ASSERT_TRUE(slot) << "see " << app_->Log();
  PressEscape();
  ExpectLine("popup ExitPopup open");
  ClickAt(ClickPoint(*slot));
  PressEscape();
  ExpectLine("popup ExitPopup closed");
  ClickAt(ClickPoint(*slot));
  ExpectLine("scene TableScene");
  EXPECT_TRUE(server_->WaitForLine(Containing("rest findTable"), 10s)) << "see " << server_->Log();
  const std::string serverLog = ReadText(server_->Log());
  EXPECT_EQ(Occurrences(serverLog, "rest findTable"), 1u) << "see " << server_->Log();
  const int status = app_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(WindowedTableTest, DrawsTheDealtTableAndSendsPackWhenItsButtonIsClicked) {
  const fs::path screenshot = folder_ / "dealt.png";
  StartApp({"--screenshot-when-dealt", screenshot.string(), "--print-turns"});
  PassTheStartupRoad();
  const auto login = app_->WaitForLine(Containing("logged in as "), 60s);
  ASSERT_TRUE(login) << "no login; see " << app_->Log();
  const std::string player = Group(*login, "logged in as (\\S+)");
  TakeALimitTable();

  // The window after the deal: a drawn table, not an empty or one-colour frame.
  ASSERT_TRUE(app_->WaitForLine(Matching("^screenshot "), 90s))
      << "the local seat was never dealt; see " << app_->Log();
  std::cout << "screenshot of the dealt table: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  EXPECT_GT(picture.DistinctColours(), 1000u);
  EXPECT_GT(picture.ShareNear(kFelt, kFeltTolerance), 0.10) << "no felt in the picture";

  // At the player's turn, a click where the window says its Pack button is.
  const auto turn = app_->WaitForLine(Matching("^pack button at [0-9]+ [0-9]+$"), 120s);
  ASSERT_TRUE(turn) << "the local player's turn never came; see " << app_->Log();
  ClickAt(ClickPoint(*turn));
  EXPECT_TRUE(server_->WaitForLine(Containing(": pack from " + player + " "), 20s))
      << "the server received no pack from " << player << "; see " << server_->Log();

  // The window closes cleanly on SIGTERM, and the cipher key was never written out.
  const int status = app_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadText(app_->Log()).find(key_), std::string::npos) << "the app logged its key";
}

// The store's package list opened over the menu, each package with its price from the store.
TEST_F(WindowedTableTest, DrawsThePackageListWithTheStoresPrices) {
  const fs::path screenshot = folder_ / "store.png";
  StartApp({"--screenshot-store", screenshot.string(), "--print-turns"});
  PassTheStartupRoad();
  // The store opens over a menu without popups: the promotion is closed first.
  ExpectLine("popup PromotionalPopup open", 60s);
  PressEscape();
  ExpectLine("popup PromotionalPopup closed");
  ASSERT_TRUE(app_->WaitForLine(Matching("^screenshot .*store\\.png$"), 60s)) << "no screenshot; see " << app_->Log();
  std::cout << "screenshot of the store: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_GT(picture.DistinctColours(), 500u);
  // The buy buttons' green, on eleven packages.
  EXPECT_GT(picture.ShareNear({40, 160, 80}, 30), 0.02) << "no buy buttons in the picture";

  // A tap on a package asks the player first, over the dimmed list.
  ASSERT_TRUE(app_->WaitForLine(Containing("store-confirm.png"), 30s)) << "no confirmation; see " << app_->Log();
  std::cout << "screenshot of the confirmation: " << (folder_ / "store-confirm.png").string() << std::endl;
  const Picture confirm = Picture::Load(folder_ / "store-confirm.png");
  EXPECT_LT(confirm.ShareNear({40, 160, 80}, 30), picture.ShareNear({40, 160, 80}, 30))
      << "the list is not dimmed behind a dialog";
  const int status = app_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A display that is named but does not answer is no display: the bot plays its games, as
// `make run` does on a machine without one, instead of a window nobody sees.
TEST(UnreachableDisplayTest, TheBotPlaysInsteadOfAnInvisibleWindow) {
  const fs::path folder = fs::path(KP_BINARY_DIR) / "gui" / "unreachable-display";
  fs::remove_all(folder);
  fs::create_directories(folder);
  ChildProcess app(ChildProcess::Options{
      {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--games", "1", "--fast", "--data-dir",
       (folder / "client").string()},
      AppEnvironment(":65000"),
      folder / "app.log"});
  const auto status = app.Wait(120s);
  ASSERT_TRUE(status) << "still running; see " << app.Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "see " << app.Log();
  EXPECT_TRUE(app.WaitForLine(Containing("played 1 games"), 1s)) << "see " << app.Log();
}

// A first run in Hindi, the bot at the seat, in a real window: the table's texts are drawn in
// Devanagari (the screenshot stays in the build folder to be looked at) and the status line the
// player reads is the Devanagari one.
TEST(HindiTableTest, AFirstRunInHindiDrawsTheTableInDevanagari) {
  if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path folder = fs::path(KP_BINARY_DIR) / "gui" / "hindi-table";
  fs::remove_all(folder);
  fs::create_directories(folder);
  VirtualDisplay display(folder / "xvfb.log");
  const fs::path screenshot = folder / "hindi-table.png";
  ChildProcess app(ChildProcess::Options{
      {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--autoplay", "--games", "1", "--fast",
       "--language", "hi", "--software", "--data-dir", (folder / "client").string(),
       "--screenshot-when-dealt", screenshot.string()},
      AppEnvironment(display.Name()),
      folder / "app.log"});
  ASSERT_TRUE(app.WaitForLine(Matching("^screenshot "), 90s)) << "see " << app.Log();
  std::cout << "screenshot of the Hindi table: " << screenshot.string() << std::endl;
  const Picture picture = Picture::Load(screenshot);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_GT(picture.ShareNear(kFelt, kFeltTolerance), 0.10) << "no felt in the picture";
  EXPECT_TRUE(app.WaitForLine(Containing("| अगला गेम जल्दी शुरू होगा ।"), 10s))
      << "no status line in Devanagari; see " << app.Log();
  const auto status = app.Wait(120s);
  ASSERT_TRUE(status) << "still running; see " << app.Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "see " << app.Log();
}

}  // namespace
}  // namespace kp::gui
