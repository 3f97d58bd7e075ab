/*
 * Builds a complete second client and lets bots drive it. The settings store and the scenes come
 * first, because the session is given references to both; then the session starts and its first
 * scene is loaded. From there the session's hooks swap the players: a menu that opens replaces the
 * TableBot with a MenuBot, and a table that is built does the reverse. Failures of the startup bot
 * and of the session reach the owner through the same callback, marked as the friend's.
 */
#include "app/FriendClient.h"

#include <utility>

#include "app/MenuBot.h"
#include "app/StartupBot.h"
#include "app/TableBot.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/SettingsStore.h"

namespace kp {

namespace {

TableSessionOptions FriendOptions(const DeploymentSettings& host, std::filesystem::path folder) {
  TableSessionOptions options;
  options.table = "private";
  options.server = host.serverBaseAddress + ":" + host.port;
  options.cipherKey = host.cipherKey;
  options.cipherIv = host.cipherIv;
  options.caFile = host.caFile;
  options.deployment = host;
  options.dataFolder = std::move(folder);
  return options;
}

}  // namespace

FriendClient::FriendClient(Engine& engine, const DeploymentSettings& host,
                           std::filesystem::path folder, std::string code, OnFailed onFailed)
    : engine_(engine), code_(std::move(code)), onFailed_(std::move(onFailed)) {
  std::filesystem::create_directories(folder);
  settings_ = std::make_unique<SettingsStore>(folder / "settings.db");
  scenes_ = std::make_unique<SceneManager>(engine);
  session_ = std::make_unique<TableSession>(engine, *scenes_, *settings_,
                                            FriendOptions(host, folder), Hooks());
  startup_ = std::make_unique<StartupBot>(engine, *scenes_, "en", [this](const std::string& why) {
    onFailed_("the friend: " + why);
  });
  session_->Start();
  scenes_->LoadImmediately(TableSession::kFirstScene);
}

// The scenes end before the session that holds their context.
FriendClient::~FriendClient() {
  // The bots were given views of the scenes' trees or the scenes themselves, so they go before the
  // scenes.
  bot_.reset();
  menuBot_.reset();
  startup_.reset();
  scenes_.reset();
  session_.reset();
}

// Presses banked from earlier tables plus those of the bot now seated: 7 in moves_ and 3 at the
// present table give 10.
int FriendClient::Moves() const { return moves_ + (bot_ ? bot_->presses : 0); }

TableSession::Hooks FriendClient::Hooks() {
  TableSession::Hooks hooks;
  hooks.onMenu = [this](const MainMenuView& view) {
    // The count lives in the bot, so it is banked before the bot is destroyed.
    if (bot_) {
      moves_ += bot_->presses;
      bot_.reset();
    }
    menuBot_ = std::make_unique<MenuBot>(engine_, view, "private", code_, 13u);
  };
  hooks.onTableBuilt = [this](const TableSceneView& view, NetworkManager&) {
    menuBot_.reset();
    bot_ = std::make_unique<TableBot>(engine_, view, 11u);
  };
  hooks.onFailed = [this](const std::string& why) { onFailed_("the friend: " + why); };
  return hooks;
}

}  // namespace kp
