#pragma once
// The road from nothing to the main menu: starts the local game server on loopback (unless a
// server is configured), builds the context the scenes use, and registers the loading, language,
// login, main menu and table scenes; loading kFirstScene starts the road. The login opens the
// main menu ("MainMenuScene"), or the table at once when the server says the player still sits
// at one. The menu's slots find a table and open the table scene; leaving the table comes back
// to the menu, as does leaving the slots scene (the menu's Slots button). The menu's store and
// bonus entries open the one store and the menu's bonuses. The player chooses: with the mouse
// in the window, or a bot in autoplay, which hooks in through the Hooks. The session itself never ends the run; it reports a failed step
// to its owner.
//
// Owned by the App (or by Autoplay); it holds the context the table scene uses, so the scenes
// end before it, and it ends before the engine and the settings store it was given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "backend/DeploymentSettings.h"
#include "platform/core/Event.h"
#include "lobby/MainMenuHooks.h"
#include "platform/core/Subscription.h"

namespace kp {

namespace server {
class GameServer;
}

class Engine;
class GameContext;
class BundleCache;
class HttpClient;
class BonusPanel;
class InAppValues;
class NetworkManager;
class SceneManager;
class SettingsStore;
class SlotsManager;
class TableEvent;
struct Services;
struct RestRequestOptions;
struct TableSceneView;
struct MainMenuView;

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
  // The files shipped with the app; empty: "data" beside the program's bin folder.
  std::filesystem::path readOnlyFolder;
  bool openSystemBrowser = false;  // the window's app opens addresses; headless runs log them
  bool analytics = true;           // events as JSON lines in the data folder
  std::int64_t startChips = 0;     // a new account's chips on the embedded server; 0: its own
  // The embedded server as StartServerAside started it; empty: Start() starts it.
  std::shared_future<std::shared_ptr<server::GameServer>> embeddedServer;
  // Without the system browser: the name typed into the provider's sign-in page (empty: none),
  // and, for tests, a state tampered with on the way back.
  std::string socialLoginName;
  bool tamperSocialState = false;
  double socialLoginSeconds = 120;  // how long a social login waits for the browser
};

class TableSession {
 public:
  // The first scene of the road.
  static constexpr const char* kFirstScene = "LoadingScene";
  // The version of this build, which the server must name for the road to go on.
  static constexpr const char* kGameVersion = "1.0";

  struct Hooks {
    // The table scene is up; its connection is about to start.
    std::function<void(const TableSceneView&, NetworkManager&)> onTableBuilt;
    // After each handled push, with whether its handler ran to the end.
    std::function<void(const TableEvent&, bool completed)> onHandled;
    // The login failed or was refused.
    std::function<void(const std::string& why)> onFailed;
    // The main menu is up and started (after login, and after each table).
    std::function<void(const MainMenuView&)> onMenu;
    // The menu's entry points; the store, the bonuses and the videos take the ones left empty.
    MainMenuHooks menuHooks;
    // The slots scene is up (its controller started).
    std::function<void(SlotsManager&)> onSlotsBuilt;
  };

  TableSession(Engine& engine, SceneManager& scenes, SettingsStore& settings,
               TableSessionOptions options, Hooks hooks);
  ~TableSession();
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  // A REST request record: every value a text, in the order given.
  static std::string RequestJson(
      std::initializer_list<std::pair<const char*, std::string>> fields);
  // Starts the embedded server for `options` on a thread of its own, so that it comes up while
  // the app does other work (opens its window); a session given it in its options takes it.
  static std::shared_future<std::shared_ptr<server::GameServer>> StartServerAside(
      TableSessionOptions options);
  // Starts the server and the context and registers the scenes; loading kFirstScene starts
  // the road. Throws std::exception when the server or the context cannot start.
  void Start();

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
  // The bonuses of the menu that is up; null while no menu is.
  BonusPanel* Bonus() { return bonus_; }

 private:
  static std::shared_ptr<server::GameServer> StartEmbeddedServer(
      const TableSessionOptions& options);
  void StartServer();
  void ConfigureServer();
  void BuildContext();
  void LoadTextTable();
  void RegisterScenes();
  void OnSceneLoaded(const std::string& name);
  RestRequestOptions Failing(std::string what, std::string logTag = "");
  void Fail(const std::string& why);
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  void OnMenuBuilt(const MainMenuView& view);
  // The social login through the provider's page, and without a system browser the browser
  // that completes that page (SocialLoginEntries.cpp).
  void InstallSocialLogin();
  // The store layer, the store and its journal, the menu's bonuses (EconomyEntries.cpp).
  void InstallStore();
  MainMenuHooks EconomyHooks(MainMenuHooks given);
  void ConnectBonusToMenu(const MainMenuView& view);
  void ConnectStoreToTable(const TableSceneView& view);

  Engine& engine_;
  SceneManager& scenes_;
  SettingsStore& settings_;
  TableSessionOptions options_;
  Hooks hooks_;
  DeploymentSettings deployment_;
  std::shared_ptr<server::GameServer> server_;
  std::unique_ptr<HttpClient> http_;
  // The table's emoji and gift bundles, kept in DATA/bundles.
  std::unique_ptr<BundleCache> bundles_;
  std::unique_ptr<HttpClient> browserHttp_;  // the headless browser's, with its own cookies
  Subscription browserPump_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<GameContext> context_;
  std::unique_ptr<InAppValues> store_;
  Subscription httpPump_;
  // The scene manager may outlive this object: its listener checks this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NetworkManager* net_ = nullptr;
  std::unique_ptr<TableSceneView> view_;
  BonusPanel* bonus_ = nullptr;
};

}  // namespace kp
