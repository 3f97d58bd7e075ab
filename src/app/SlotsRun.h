#pragma once
// The app's road to the slots until the main menu exists: a TableSession logs in as a guest,
// and instead of a table the slots scene opens; its "back to the menu" ends on the menu's
// stand-in (the session's away scene). With `autoplay`, nobody at the keyboard: it plays
// `spins` spins at the starting stake through the scene's own buttons (an automatic series
// when more than one), prints one line per spin, checks the chips shown against the server's
// record after each, and goes back to the menu.
//
// Owned by the App, like the Autoplay; it owns its session, so the App ends the scenes before
// it, and it ends before the engine and the settings store it was given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/TableSession.h"
#include "platform/core/Subscription.h"

namespace kp {

class SlotsManager;
struct SlotsSpinOutcome;

struct SlotsRunOptions : TableSessionOptions {
  int spins = 1;
  bool autoplay = false;
  std::filesystem::path screenshot;  // saved once the first spin has finished
  // How the window saves itself; empty without one.
  std::function<bool(const std::filesystem::path&)> saveScreenshot;
  // Back at the menu (the player's choice what comes next, in a window).
  std::function<void()> onMenu;
};

class SlotsRun {
 public:
  SlotsRun(Engine& engine, SceneManager& scenes, SettingsStore& settings, SlotsRunOptions options);
  ~SlotsRun();

  // Throws std::exception when the server or the context cannot start.
  void Start();
  // Opens the slots scene again (from the menu's stand-in).
  void OpenSlots();
  bool Finished() const { return finished_; }
  int ExitCode() const { return failures_.empty() ? 0 : 1; }
  TableSession& Session() { return session_; }

 private:
  TableSession::Hooks Hooks();
  bool OnLoggedIn();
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
  SlotsManager* slots_ = nullptr;
  Subscription watch_;
  bool playing_ = false;
  int played_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
