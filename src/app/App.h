#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/Autoplay.h"
#include "app/SlotsRun.h"
#include "app/TableSession.h"
#include "app/TableWatch.h"
#include "platform/core/Engine.h"
#include "platform/core/Subscription.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/SettingsStore.h"

namespace kp {

class AppWindow;
class MenuWatch;
class TableWatch;

// The program: reads the command line and the configuration file, builds the engine, the scenes
// and the settings store, opens the window when there is a display, takes the player to a table
// and runs the frame loop. main() makes one and runs it; it lives for the whole process.
//
// With a window, the player plays the local seat with the mouse against the embedded local
// server (or the configured one) until the window closes or the table sends the player away.
// Without one, nobody could play, so a bot does: the headless autoplay of a few games.
class App {
 public:
  using Options = AppOptions;

  App();
  ~App();

  // Parses the command line and runs; returns the process exit code.
  int Run(int argc, char** argv);

  // The scene loaded first when nothing else is registered under that name.
  static constexpr const char* kBootScene = "Boot";

  // True when neither DISPLAY nor WAYLAND_DISPLAY names a display.
  static bool NoDisplay();

  const Options& GetOptions() const { return options_; }
  Engine& GetEngine() { return *engine_; }
  SceneManager& Scenes() { return *scenes_; }
  SettingsStore& Settings() { return *settings_; }

 private:
  void Start();
  void StartServerAside(const std::filesystem::path& folder);
  void OpenWindow();
  void StartAutoplay(const std::filesystem::path& folder);
  void StartSession(const std::filesystem::path& folder);
  // `--slots` through the menu, and the store's screenshot over the menu (EconomyEntries.cpp).
  void StartSlots(const std::filesystem::path& folder);
  void ScreenshotStore();
  TableSession::Hooks SessionHooks();
  // The player learns in the window why the table is gone, and chooses what comes next.
  void OfferToClose(const std::string& why);
  // What the watches of the table and the menu read of the window.
  TableWatch::Window WatchedWindow();
  void WatchTable(TableSession& session);
  void WatchMenu();
  void RegisterScenes();
  void ReportFirstFrame();
  std::uint64_t Loop();
  int ExitCode() const;

  // Enough for the starting stake of the slots on an account the embedded server makes.
  static constexpr std::int64_t kSlotsStartChips = 50'000'000;

  Options options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<AppWindow> window_;
  std::unique_ptr<Autoplay> autoplay_;
  std::unique_ptr<TableSession> session_;
  std::unique_ptr<SlotsRun> slots_;
  Subscription storeWatch_;
  std::unique_ptr<TableWatch> watch_;
  std::unique_ptr<MenuWatch> menuWatch_;
  std::string firstScene_ = kBootScene;
  bool sessionFailed_ = false;
  std::chrono::steady_clock::time_point startedAt_;
  Subscription firstFrame_;
};

}  // namespace kp
