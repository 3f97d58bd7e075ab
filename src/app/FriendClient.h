#pragma once
// The friend a private table waits for, as a second client on the same machine: a settings
// store, scenes and a TableSession of its own (a guest on a device of its own, in a folder of
// its own) against the same server. Its MenuBot types the code into its main menu and joins;
// its TableBot plays its seat. Nothing of it is drawn.
//
// Made by Autoplay once the local table shows its code; runs on the same engine and ends before
// it. Destroying it ends its scenes and closes its connection.

#include <filesystem>
#include <memory>
#include <string>

#include "app/TableSession.h"

namespace kp {

class MenuBot;
class SceneManager;
class SettingsStore;
class StartupBot;
class TableBot;

class FriendClient {
 public:
  using OnFailed = std::function<void(const std::string& why)>;

  // `host` is the deployment of the host's session (its server, key, IV and certificate).
  FriendClient(Engine& engine, const DeploymentSettings& host, std::filesystem::path folder,
               std::string code, OnFailed onFailed);
  ~FriendClient();

  int Moves() const;

 private:
  TableSession::Hooks Hooks();

  Engine& engine_;
  std::string code_;
  OnFailed onFailed_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<TableSession> session_;
  std::unique_ptr<StartupBot> startup_;
  std::unique_ptr<MenuBot> menuBot_;
  std::unique_ptr<TableBot> bot_;
  int moves_ = 0;
};

}  // namespace kp
