// The game in a real window under Xvfb against the local game server run as its own process:
// what the window shows once the local seat is dealt, and a mouse click on the Pack button
// reaching the server as the player's move. Everything each run leaves (screenshot, logs) stays
// in the build folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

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

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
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
    folder_ = fs::path(KP_BINARY_DIR) / "gui" / "windowed-table";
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
         "0.5", "--bot-think-min", "0.2", "--bot-think-max", "0.6"},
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
  void StartApp(const fs::path& screenshot) {
    app_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--config", WriteConfig().string(),
         "--data-dir", (folder_ / "client").string(), "--screenshot-when-dealt",
         screenshot.string(), "--print-turns", "--software"},
        AppEnvironment(display_->Name()),
        folder_ / "app.log"});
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

TEST_F(WindowedTableTest, DrawsTheDealtTableAndSendsPackWhenItsButtonIsClicked) {
  const fs::path screenshot = folder_ / "dealt.png";
  StartApp(screenshot);
  const auto login = app_->WaitForLine(Containing("logged in as "), 60s);
  ASSERT_TRUE(login) << "no login; see " << app_->Log();
  const std::string player = Group(*login, "logged in as (\\S+)");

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
  ClickInAppWindow(Group(*turn, "at ([0-9]+) ([0-9]+)", 1), Group(*turn, "at ([0-9]+) ([0-9]+)", 2));
  EXPECT_TRUE(server_->WaitForLine(Containing(": pack from " + player + " "), 20s))
      << "the server received no pack from " << player << "; see " << server_->Log();

  // The window closes cleanly on SIGTERM, and the cipher key was never written out.
  const int status = app_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadText(app_->Log()).find(key_), std::string::npos) << "the app logged its key";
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

}  // namespace
}  // namespace kp::gui
