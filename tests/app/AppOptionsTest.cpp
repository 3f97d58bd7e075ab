// How the program decides from its command line, its configuration file and the display what
// it runs: a window or a bot, and which server with which secrets.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "backend/DeploymentSettings.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

// Runs only the command-line step and lets CLI11's exceptions reach the caller. Tests call
// ChooseMode or ReadConfigFile themselves afterwards.
AppOptions Parse(std::vector<std::string> args) {
  AppOptions options;
  CLI::App cli;
  options.AddTo(cli);
  // CLI11 takes the first argument as the program name, so one is put in front. This has to happen
  // before the loop below, which stores pointers into the strings of `args`.
  args.insert(args.begin(), "kesmarilo");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  cli.parse(static_cast<int>(argv.size()), argv.data());
  return options;
}

fs::path WriteFile(const std::string& name, const std::string& text) {
  const fs::path file = fs::path(testing::TempDir()) / ("kp-app-" + name);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned. An existing file of the same name is overwritten.
  std::ofstream(file) << text;
  return file;
}

const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIv = "fedcba9876543210";

TEST(AppOptionsTest, WindowOrBotFollowsTheDisplayAndTheFlags) {
  struct Case {
    std::vector<std::string> args;
    bool display;
    bool headless, autoplay;
    int games;
  } cases[] = {
      {{}, true, false, false, 3},  // a player at the window
      {{}, false, true, true, 3},   // nobody could play: the bot plays three games
      {{"--headless"}, true, true, true, 3},
      {{"--autoplay", "--games", "5"}, true, false, true, 5},  // the bot, in the window
      {{"--games", "2"}, false, true, true, 2},
  };
  // With `--games 2` and no display, both headless and autoplay must turn on while the count stays
  // 2 instead of the default 3. With `--autoplay` and a display, headless must stay off.
  for (const Case& c : cases) {
    AppOptions o = Parse(c.args);
    o.ChooseMode(c.display);
    const std::string what = ::testing::PrintToString(c.args) + (c.display ? " display" : "");
    EXPECT_EQ(o.headless, c.headless) << what;
    EXPECT_EQ(o.autoplay, c.autoplay) << what;
    EXPECT_EQ(o.autoplayOptions.games, c.games) << what;
    // No case passes `--table`, so the default has to survive in every mode.
    EXPECT_EQ(o.autoplayOptions.table, "limit") << what;
  }
}

TEST(AppOptionsTest, TheConfigFileNamesTheServerAndTheCommandLineWins) {
  // The path given to `--ca` must exist or parsing refuses it, so a real file is written, though
  // its content does not matter.
  const fs::path ca = WriteFile("ca.pem", "not read here");
  const fs::path config = WriteFile("config.toml", "[deployment]\n"
                                                   "server = \"https://games.example\"\n"
                                                   "port = 9443\n"
                                                   "cipher_key = \"" + kKey + "\"\n"
                                                   "cipher_iv = \"" + kIv + "\"\n"
                                                   "ca_file = \"/etc/file-ca.pem\"\n");
  AppOptions fromFile = Parse({"--config", config.string()});
  fromFile.ReadConfigFile();
  // The separate server and port entries are joined into one address.
  EXPECT_EQ(fromFile.autoplayOptions.server, "https://games.example:9443");
  EXPECT_EQ(fromFile.autoplayOptions.cipherKey, kKey);
  EXPECT_EQ(fromFile.autoplayOptions.cipherIv, kIv);
  EXPECT_EQ(fromFile.autoplayOptions.caFile, "/etc/file-ca.pem");

  const std::string otherKey(32, 'k');
  AppOptions both = Parse({"--config", config.string(), "--server", "https://other:8443", "--key",
                           otherKey, "--ca", ca.string()});
  both.ReadConfigFile();
  // The command-line address replaces the joined one whole: port 9443 from the file is not added
  // to it.
  EXPECT_EQ(both.autoplayOptions.server, "https://other:8443");
  EXPECT_EQ(both.autoplayOptions.cipherKey, otherKey);
  // Values are merged one by one, so the IV, which has no flag here, still comes from the file.
  EXPECT_EQ(both.autoplayOptions.cipherIv, kIv);
  EXPECT_EQ(both.autoplayOptions.caFile, ca.string());
}

TEST(AppOptionsTest, WithoutAConfigFileTheEmbeddedServerIsUsed) {
  AppOptions o = Parse({});
  // Without `--config` this call must still return normally.
  o.ReadConfigFile();
  EXPECT_EQ(o.autoplayOptions.server, "");
}

TEST(AppOptionsTest, BadInputIsRefusedBeforeAnythingStarts) {
  // These three fail inside Parse, before any configuration is read.
  EXPECT_THROW(Parse({"--table", "poker"}), CLI::ValidationError);
  EXPECT_THROW(Parse({"--config", "/no/such/file.toml"}), CLI::ValidationError);
  EXPECT_THROW(Parse({"--ca", "/no/such/ca.pem"}), CLI::ValidationError);
  // A number where the server text belongs, an entry name that is not accepted, and a table header
  // that is never closed.
  for (const char* text : {"[deployment]\nserver = 8443\n", "[deployment]\nkey = \"x\"\n",
                           "[deployment\n"}) {
    // Parsing succeeds here because the file exists; its content is judged only by ReadConfigFile.
    AppOptions o = Parse({"--config", WriteFile("bad.toml", text).string()});
    EXPECT_THROW(o.ReadConfigFile(), DeploymentError) << text;
  }
}

}  // namespace
}  // namespace kp
