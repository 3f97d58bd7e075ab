#pragma once
// The app's road to the slots: a TableSession walks the start-up road to the main menu, whose
// Slots button is pressed the first time it is up, as a player would. With `autoplay`, nobody
// at the keyboard: a StartupBot presses the road's buttons, and the run plays `spins` spins at
// the starting stake through the scene's own buttons (an automatic series when more than one),
// prints one line per spin, checks the chips shown against the server's record after each, and
// ends back in the menu.
//
// Owned by the App, like the Autoplay; it owns its session, so the App ends the scenes before
// it, and it ends before the engine and the settings store it was given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/TableSession.h"
#include "platform/core/Subscription.h"

namespace kp {

class SlotsManager;
class StartupBot;
struct MainMenuView;
struct SlotsSpinOutcome;

struct SlotsRunOptions : AutoplayOptions {
  int spins = 1;
  bool autoplay = false;
  std::filesystem::path screenshot;  // saved once the first spin has finished
  // How the window saves itself; empty without one.
  std::function<bool(const std::filesystem::path&)> saveScreenshot;
};

class SlotsRun {
 public:
  SlotsRun(Engine& engine, SceneManager& scenes, SettingsStore& settings, SlotsRunOptions options);
  ~SlotsRun();

  // Throws std::exception when the server or the context cannot start.
  void Start();
  bool Finished() const { return finished_; }
  int ExitCode() const { return failures_.empty() ? 0 : 1; }
  TableSession& Session() { return session_; }

 private:
  TableSession::Hooks Hooks();
  void OnMenu(const MainMenuView& view);
  void OnBuilt(SlotsManager& slots);
  void Watch();
  void StartPlaying();
  void OnSpin(const SlotsSpinOutcome& outcome);
  void BackAtMenu();
  std::string ServerChips();
  void CheckChips(const std::string& when, bool labelToo);
  void Fail(std::string why);

  Engine& engine_;
  SceneManager& scenes_;
  SlotsRunOptions options_;
  TableSession session_;
  std::unique_ptr<StartupBot> startup_;
  SlotsManager* slots_ = nullptr;
  bool slotsOpened_ = false;
  Subscription watch_;
  bool playing_ = false;
  int played_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
