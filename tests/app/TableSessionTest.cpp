// The deployment the player's configuration file describes is the one the table scene's
// context sees: its pages, mail and links, with the server that the file, the command line or
// the embedded local server names.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/TableSession.h"
#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/SettingsStore.h"
#include "server/bootstrap/GameServer.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIv = "fedcba9876543210";

// Every key of the file beside the server's: none of them has a default to hide behind.
const std::string kPages =
    "support_mail = \"help@games.example\"\n"
    "web_site = \"https://games.example/\"\n"
    "social_page = \"https://social.example/games\"\n"
    "store_page = \"https://store.example/details\"\n"
    "app_package_id = \"example.games.cards\"\n"
    "push_app_id = \"push-1234\"\n"
    "download_link = \"https://games.example/get\"\n"
    "short_download_link = \"https://ex.example/g\"\n";

fs::path Folder(const std::string& name) {
  const fs::path folder = fs::path(testing::TempDir()) / ("kp-session-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

AppOptions Parse(std::vector<std::string> args) {
  AppOptions options;
  CLI::App cli;
  options.AddTo(cli);
  args.insert(args.begin(), "kesmarilo");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  cli.parse(static_cast<int>(argv.size()), argv.data());
  options.ReadConfigFile();
  return options;
}

struct Case {
  const char* name;
  std::string server;  // the file's [deployment] lines about the server
  std::vector<std::string> args;
  std::string base, port;  // as the context must see them; empty base: the embedded server's
};

// The session goes as far as logging in (the request waits for a frame that never comes).
TEST(TableSessionTest, TheConfigFilesDeploymentReachesTheTablesContext) {
  const Case cases[] = {
      {"file", "server = \"https://games.example\"\nport = 9443\n", {}, "https://games.example",
       "9443"},
      {"command-line", "server = \"https://games.example\"\n",
       {"--server", "https://other.example:7443"}, "https://other.example", "7443"},
      {"embedded", "", {"--fast"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Folder(c.name);
    const fs::path config = folder / "config.toml";
    std::ofstream(config) << "[deployment]\n" << c.server << "cipher_key = \"" << kKey
                          << "\"\ncipher_iv = \"" << kIv << "\"\n" << kPages;
    std::vector<std::string> args{"--config", config.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppOptions options = Parse(args);
    options.autoplayOptions.dataFolder = folder / "data";

    Engine engine;
    SceneManager scenes(engine);
    SettingsStore settings(folder / "settings.db");
    {
      TableSession session(engine, scenes, settings, options.autoplayOptions, {});
      session.Start();
      const DeploymentSettings& d = session.Context().deployment;
      EXPECT_EQ(d.supportMail, "help@games.example");
      EXPECT_EQ(d.webSite, "https://games.example/");
      EXPECT_EQ(d.socialPage, "https://social.example/games");
      EXPECT_EQ(d.StoreAddress(), "https://store.example/details?id=example.games.cards");
      EXPECT_EQ(d.pushAppId, "push-1234");
      EXPECT_EQ(d.downloadLink, "https://games.example/get");
      EXPECT_EQ(d.shortDownloadLink, "https://ex.example/g");
      if (session.EmbeddedServer()) {
        EXPECT_TRUE(c.base.empty());
        EXPECT_EQ(d.port, std::to_string(session.EmbeddedServer()->Port()));
        EXPECT_NE(d.cipherKey, kKey) << "the embedded server has secrets of its own";
      } else {
        EXPECT_EQ(d.serverBaseAddress, c.base);
        EXPECT_EQ(d.port, c.port);
        EXPECT_EQ(d.cipherKey, kKey);
        EXPECT_EQ(d.cipherIv, kIv);
      }
    }
  }
}

TEST(TableSessionTest, AConfiguredPageThatIsNoWebAddressStopsTheStart) {
  const fs::path folder = Folder("bad-page");
  const fs::path config = folder / "config.toml";
  std::ofstream(config) << "[deployment]\nserver = \"https://games.example\"\ncipher_key = \""
                        << kKey << "\"\ncipher_iv = \"" << kIv
                        << "\"\nweb_site = \"file:///etc/\"\n";
  AppOptions options = Parse({"--config", config.string()});
  options.autoplayOptions.dataFolder = folder / "data";
  Engine engine;
  SceneManager scenes(engine);
  SettingsStore settings(folder / "settings.db");
  TableSession session(engine, scenes, settings, options.autoplayOptions, {});
  EXPECT_THROW(session.Start(), DeploymentError);
}

}  // namespace
}  // namespace kp
