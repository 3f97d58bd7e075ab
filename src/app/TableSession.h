#pragma once
// The road from nothing to a seat at a table, with nobody choosing in a lobby: starts the local
// game server on loopback (unless a server is configured), builds the context the table scene
// uses, logs in as a guest ("onUserLogin"), asks for a table ("tableList", then "findTable")
// and opens the table scene. From there the player plays: with the mouse in the window, or a
// bot in autoplay, which hooks in through the Hooks. The session itself never ends the run;
// it reports a failed step, and a table that sends the player away, to its owner.
//
// Owned by the App (or by Autoplay); it holds the context the table scene uses, so the scenes
// end before it, and it ends before the engine and the settings store it was given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "backend/DeploymentSettings.h"
#include "platform/core/Subscription.h"

namespace kp {

namespace server {
class GameServer;
}

class Engine;
class GameContext;
class HttpClient;
class InAppValues;
class NetworkManager;
class SceneManager;
class SettingsStore;
class TableEvent;
struct Services;
struct PlayerDataResponse;
struct RestRequestOptions;
struct TableSceneView;

struct TableSessionOptions {
  std::string table = "limit";
  bool fastServer = false;  // the embedded server's pace for tests
  // A configured server: "https://host:port", its cipher key and IV, the CA file it is signed by.
  std::string server, cipherKey, cipherIv, caFile;
  // The rest of the deployment (support mail, web pages, store page, push, download links), as
  // the configuration file gave it; the server's address and secrets above take the place of
  // its own, or the embedded server's do.
  DeploymentSettings deployment;
  std::filesystem::path dataFolder;
  bool openSystemBrowser = false;  // the window's app opens addresses; headless runs log them
  std::int64_t startChips = 0;     // a new account's chips on the embedded server; 0: its own
};

class TableSession {
 public:
  // The scene shown until the table opens.
  static constexpr const char* kWaitScene = "TableSessionWait";

  struct Hooks {
    // The table scene is up; its connection is about to start.
    std::function<void(const TableSceneView&, NetworkManager&)> onTableBuilt;
    // After each handled push, with whether its handler ran to the end.
    std::function<void(const TableEvent&, bool completed)> onHandled;
    // A step towards the table failed or was refused; the session waits for JoinTable().
    std::function<void(const std::string& why)> onFailed;
    // The table sent the player away (to `scene`); the table scene has ended.
    std::function<void(const std::string& scene)> onLeft;
    // After a successful login, with the global state filled from it; returning true takes the
    // player elsewhere than a table (the slots), and the session asks for no table.
    std::function<bool(const PlayerDataResponse& me)> onLoggedIn;
  };

  TableSession(Engine& engine, SceneManager& scenes, SettingsStore& settings,
               TableSessionOptions options, Hooks hooks);
  ~TableSession();
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  // A REST request record: every value a text, in the order given.
  static std::string RequestJson(
      std::initializer_list<std::pair<const char*, std::string>> fields);
  // The "onUserLogin" request of a guest on the device `device`.
  static std::string GuestLoginRequest(const std::string& device);

  // Starts the server and the context, registers the scenes and logs in; the table opens a few
  // frames later. Throws std::exception when the server or the context cannot start.
  void Start();
  // Asks for a table of the session's kind again (after the player was sent away).
  void JoinTable();

  GameContext& Context() { return *context_; }
  // The window may replace the toast, the alert and the audio player before Start().
  Services& GetServices() { return *services_; }
  const std::string& LocalPlayerId() const;
  const DeploymentSettings& Deployment() const { return deployment_; }
  // Null when a server is configured.
  server::GameServer* EmbeddedServer() { return server_.get(); }
  // Both null while no table scene is up.
  NetworkManager* Net() { return net_; }
  const TableSceneView* View() const { return view_.get(); }

 private:
  void StartServer();
  void ConfigureServer();
  void BuildContext();
  void RegisterScenes();
  void RegisterAwayScene(const std::string& name);
  RestRequestOptions Failing(std::string what, std::string logTag = "");
  void Fail(const std::string& why);
  void Login();
  void AskTableList();
  void AskTable(const std::string& bootAmount);
  void OpenTable(const std::string& host, const std::string& port, const std::string& tbid,
                 const std::string& type, const std::string& boot);
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  // The store layer, the store and its journal (EconomyEntries.cpp).
  void InstallStore();
  void ConnectStoreToTable(const TableSceneView& view);

  Engine& engine_;
  SceneManager& scenes_;
  SettingsStore& settings_;
  TableSessionOptions options_;
  Hooks hooks_;
  DeploymentSettings deployment_;
  std::unique_ptr<server::GameServer> server_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<GameContext> context_;
  std::unique_ptr<InAppValues> store_;
  Subscription httpPump_;
  NetworkManager* net_ = nullptr;
  std::unique_ptr<TableSceneView> view_;
};

}  // namespace kp
