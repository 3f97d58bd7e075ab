#pragma once
// Plays whole games at one kind of table with nobody at the keyboard: a TableSession takes the
// player to a table (the bot picks the language on a first run and presses the guest login),
// and a TableBot plays the local seat. It prints "scene NAME" as each scene loads. It prints one line per handled push
// (its kind and every seat's chips label), checks after each game that the chips shown on the
// local seat are the server's own record, and finishes after the asked number of games, with
// what went wrong if anything did.
//
// Owned by the App; it owns the session, so the App ends the scenes before it, and it ends
// before the engine and the settings store it was given.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/TableSession.h"
#include "platform/core/Subscription.h"

namespace kp {

class PrivateTableGuest;
class TableBot;

struct AutoplayOptions : TableSessionOptions {
  std::string language = "en";  // "en" or "hi": the button the bot presses on a first run
  int games = 3;
  double secondsPerGame = 90;  // more than this on average ends the run as failed
};

class Autoplay {
 public:

  Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings, AutoplayOptions options);
  ~Autoplay();

  // Throws std::exception when the server or the context cannot start.
  void Start();
  bool Finished() const { return finished_; }
  int ExitCode() const { return failures_.empty() ? 0 : 1; }
  TableSession& Session() { return session_; }

 private:
  TableSession::Hooks Hooks();
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  void OnHandled(const TableEvent& event, bool completed);
  void CheckChips(const TableEvent& event);
  // A private table plays once a friend has joined with its code.
  void InviteGuest();
  std::string ServerRecord(const TableEvent& event);
  void Watch();
  // Prints "scene NAME" and picks the button the bot presses on the way to the table.
  void OnSceneLoaded(const std::string& name);
  void PressPending();
  // Not fatal: the run goes on to its last game and then fails.
  void Fail(std::string why, bool fatal = false);
  void Finish();
  std::string SeatLine() const;
  std::string StatusLine() const;
  static std::string Refusal(const TableEvent& event);

  Engine& engine_;
  AutoplayOptions options_;
  TableSession session_;
  std::unique_ptr<TableBot> bot_;
  std::unique_ptr<PrivateTableGuest> guest_;
  Subscription watch_;
  SceneManager& scenes_;
  // The scene manager may outlive this object: its listener checks this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string pendingPress_;
  std::uint64_t received_ = 0;
  std::uint64_t handled_ = 0;
  int games_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
