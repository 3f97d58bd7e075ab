#pragma once
// Plays whole games at one kind of table with nobody at the keyboard: starts the local game
// server on loopback (unless a server is configured), logs in as a guest ("onUserLogin"), asks
// for a table ("tableList", then "findTable"), opens the table scene and lets a TableBot play
// the local seat. It prints one line per handled push (its kind and every seat's chips label),
// checks after each game that the chips shown on the local seat are the server's own record,
// and finishes after the asked number of games, with what went wrong if anything did.
//
// Owned by the App; it holds the context the table scene uses, so the App ends the scenes
// before it, and it ends before the engine and the settings store it was given.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/DeploymentSettings.h"
#include "platform/core/Subscription.h"

namespace kp {

namespace server {
class GameServer;
}

class Engine;
class GameContext;
class GameManager;
class HttpClient;
class NetworkManager;
class SceneManager;
class SettingsStore;
class TableBot;
class TableEvent;
struct Services;
struct RestRequestOptions;
struct TableSceneView;

struct AutoplayOptions {
  std::string table = "limit";
  int games = 3;
  bool fastServer = false;     // the embedded server's pace for tests
  double secondsPerGame = 90;  // more than this on average ends the run as failed
  // A configured server: "https://host:port", its cipher key and IV, the CA file it is signed by.
  std::string server, cipherKey, cipherIv, caFile;
  std::filesystem::path dataFolder;
};

class Autoplay {
 public:
  static constexpr const char* kWaitScene = "AutoplayLobby";

  Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings, AutoplayOptions options);
  ~Autoplay();

  // Throws std::exception when the server or the context cannot start.
  void Start();
  bool Finished() const { return finished_; }
  int ExitCode() const { return failures_.empty() ? 0 : 1; }

 private:
  void StartServer();
  void ConfigureServer();
  void BuildContext();
  void RegisterScenes();
  // A failed request ends the run.
  RestRequestOptions Failing(std::string what, std::string logTag = "");
  void Login();
  void AskTableList();
  void AskTable(const std::string& bootAmount);
  void OpenTable(const std::string& host, const std::string& port, const std::string& tbid,
                 const std::string& type, const std::string& boot);
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  void OnHandled(const TableEvent& event, bool completed);
  void CheckChips(const TableEvent& event);
  void Watch();
  // Not fatal: the run goes on to its last game and then fails.
  void Fail(std::string why, bool fatal = false);
  void Finish();
  std::string SeatLine() const;

  Engine& engine_;
  SceneManager& scenes_;
  SettingsStore& settings_;
  AutoplayOptions options_;
  DeploymentSettings deployment_;
  std::unique_ptr<server::GameServer> server_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<GameContext> context_;
  std::unique_ptr<TableBot> bot_;
  Subscription httpPump_;
  Subscription watch_;
  NetworkManager* net_ = nullptr;
  const TableSceneView* view_ = nullptr;
  std::unique_ptr<TableSceneView> viewCopy_;
  std::uint64_t received_ = 0;
  std::uint64_t handled_ = 0;
  int games_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
