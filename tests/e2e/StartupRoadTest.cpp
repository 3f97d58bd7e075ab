// The road from a fresh data folder to a table, and what stops it: the headless client's bot
// picks the language and presses the guest login, and the program prints "scene NAME" as each
// scene loads. Against the embedded server for the whole road, and against kesmarilo-server
// run with its switches (a newer version, maintenance, a refused login) for the stops.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/E2eFolders.h"
#include "support/ChildProcess.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using e2e::FirstLine;
using e2e::Fresh;
using e2e::Program;

// The predicate keeps its own copy of the text, so it stays valid after the argument has gone. It
// wants the whole line: "scene LoginScene" with anything before or after it does not count.
auto Is(std::string text) {
  return [text](const std::string& line) { return line == text; };
}

// Matches the text anywhere in a line, so a part of a word is enough: "scene Log" finds "scene
// LoginScene".
auto Has(std::string text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

// The scenes the client announced, in order, until it ended or `last` came.
std::vector<std::string> Scenes(ChildProcess& client, const std::string& last,
                                std::chrono::seconds deadline) {
  std::vector<std::string> scenes;
  // Index of the first line not yet looked at. It moves past each match, otherwise the next wait
  // would find the same scene again.
  std::size_t seen = 0;
  while (true) {
    std::size_t index = 0;
    // The deadline is handed whole to each wait, so it limits the gap between two scenes and not
    // the length of the walk.
    auto line = client.WaitForLineAfter(seen, Has("scene "), deadline, &index);
    // Has() also accepts "scene " in the middle of a line, so the start is checked here. A timeout
    // or such a line ends the walk, and the caller's comparison then shows how far it came.
    if (!line || line->rfind("scene ", 0) != 0) break;
    // Six is the length of "scene ": "scene LoginScene" becomes "LoginScene".
    scenes.push_back(line->substr(6));
    seen = index + 1;
    if (scenes.back() == last) break;
  }
  return scenes;
}

// kesmarilo-server with `switches`, and a client pointed at it.
struct Pair {
  // The server has to be up first: the client's command line is built from the port it prints and
  // from the key and certificate files in its data folder.
  Pair(const std::string& name, std::vector<std::string> switches) {
    const fs::path folder = Fresh(name);
    const fs::path files = folder / "server";
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide.
    // The real number is read from the server's output below.
    std::vector<std::string> argv{Program("kesmarilo-server"), "--data", files.string(),
                                  "--port", "0", "--fast-pace"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    server.emplace(ChildProcess::Options{argv, {}, folder / "server.log"});
    const auto port = server->WaitForLine(Has("port "), 30s);
    // A constructor cannot use gtest's ASSERT macros, so a throw ends the test here, before the
    // empty port is read.
    if (!port) throw std::runtime_error("the server reported no port");
    // The two cipher files are read while this list is built, which is after the port line has
    // come; moved above that wait, the reads could run before the files are there.
    client.emplace(ChildProcess::Options{
        {Program("kesmarilo"), "--headless", "--autoplay", "--games", "1", "--language", "en",
         "--data-dir", (folder / "client").string(), "--server",
         "https://127.0.0.1:" + port->substr(5), "--cipher-key",
         FirstLine(files / "cipher" / "key.txt"), "--cipher-iv",
         FirstLine(files / "cipher" / "iv.txt"), "--ca-file", (files / "tls" / "cert.pem").string()},
        {},
        folder / "client.log"});
  }
  // Optional because both are built in the constructor's body, once their arguments are known.
  // Members die in reverse order, so the client goes before the server it talks to.
  std::optional<ChildProcess> server;
  std::optional<ChildProcess> client;
};

// Both runs share one client folder, so what differs in the second comes from what the first one
// left there.
TEST(StartupRoad, AFreshStartWalksToTheTableAndASecondSkipsTheLanguageAndDownloadsNothing) {
  const fs::path folder = Fresh("startup-road");
  const std::vector<std::string> common{Program("kesmarilo"), "--headless", "--autoplay",
                                        "--games", "1", "--fast", "--data-dir",
                                        (folder / "client").string()};
  {
    // Only the first run is told a language. The second gets the bare common arguments and must
    // get along with the stored choice.
    std::vector<std::string> argv = common;
    argv.insert(argv.end(), {"--language", "hi"});
    ChildProcess first({argv, {}, folder / "first.log"});
    EXPECT_EQ(Scenes(first, "TableScene", 60s),
              (std::vector<std::string>{"LoadingScene", "SelectLanguage", "LoginScene",
                                        "MainMenuScene", "TableScene"}))
        << "see " << first.Log();
    // The pictures are expected to be done by the time the table loads, hence one second. The
    // emoji bundles may still be on their way and get thirty.
    EXPECT_TRUE(first.WaitForLine(Has("pictures: 24 of 24 downloaded"), 1s)) << first.Log();
    EXPECT_TRUE(first.WaitForLine(Has("emoji bundles: 12 downloaded, 0 from the cache, 0 failed"), 30s))
        << first.Log();
    const std::optional<int> status = first.Wait(150s);
    // Wait gives no value when the client is still running after its time, so this must stop the
    // test before the status is read.
    ASSERT_TRUE(status) << "see " << first.Log();
    EXPECT_EQ(*status, 0) << "see " << first.Log();
    EXPECT_TRUE(first.WaitForLine(Has("played 1 games"), 1s));
  }
  // The first client has ended with its block, so two clients never use the folder at once.
  ChildProcess second({common, {}, folder / "second.log"});
  EXPECT_EQ(Scenes(second, "TableScene", 60s),
            (std::vector<std::string>{"LoadingScene", "LoginScene", "MainMenuScene", "TableScene"}))
      << "see " << second.Log();
  EXPECT_TRUE(second.WaitForLine(Has("pictures: 0 of 24 downloaded"), 1s)) << second.Log();
  EXPECT_TRUE(second.WaitForLine(Has("emoji bundles: 0 downloaded, 12 from the cache, 0 failed"), 30s))
      << second.Log();
}

TEST(StartupRoad, ANewerVersionOrMaintenanceStopsAtTheLoadingScene) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    const char* shown;
  };
  const Case cases[] = {
      {"newer-version", {"--version", "2.0"}, "Please Update the version."},
      {"maintenance", {"--maintenance", "--maintenance-seconds", "3725"}, "Maintenance is on."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and a new client folder for each case, named after it, so nothing stored by one
    // case can carry the next one further.
    Pair pair(c.name, c.switches);
    ChildProcess& client = *pair.client;
    EXPECT_TRUE(client.WaitForLine(Has(c.shown), 30s)) << "see " << client.Log();
    // The loading scene's fill would have ended within this.
    EXPECT_FALSE(client.WaitForLine(Has("scene Log"), 3s)) << "see " << client.Log();
    // A fresh folder passes SelectLanguage before LoginScene, so a client let through may have got
    // only that far. Zero seconds is enough, since the wait above has already given it time.
    EXPECT_FALSE(client.WaitForLine(Has("scene Select"), 0s));
  }
}

// A refusal shows itself in a different way in each case: as a log line, a toast or an alert. The
// end is the same for all, the main menu must not load.
TEST(StartupRoad, EachRefusedLoginKeepsThePlayerOnTheLoginScreen) {
  const std::pair<const char*, const char*> cases[] = {
      {"block", "login refused (block"},
      {"otherlocation", "toast (3): You are playing from another location."},
      {"deviceLimit", "alert: Device Limit! | This account is used on too many devices."},
  };
  for (const auto& [kind, shown] : cases) {
    SCOPED_TRACE(kind);
    Pair pair(std::string("refused-") + kind, {"--refuse-every-login", kind});
    ChildProcess& client = *pair.client;
    // Reaching the login scene first proves that the refusal, and not an earlier stop, is what
    // keeps the client from the menu.
    EXPECT_TRUE(client.WaitForLine(Is("scene LoginScene"), 30s)) << "see " << client.Log();
    EXPECT_TRUE(client.WaitForLine(Has(shown), 10s)) << "see " << client.Log();
    // An absence can only be watched for a while: two seconds after the refusal was shown, the
    // menu must still not have come.
    EXPECT_FALSE(client.WaitForLine(Has("scene MainMenuScene"), 2s)) << "see " << client.Log();
  }
}

}  // namespace
}  // namespace kp
