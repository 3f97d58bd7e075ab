#pragma once
// Plays whole games at one kind of table with nobody at the keyboard: a TableSession takes the
// player to a table, and a TableBot plays the local seat. It prints one line per handled push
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
class EconomyRun;
class TableBot;

struct AutoplayOptions : TableSessionOptions {
  int games = 3;
  std::string buy;                // a store product to buy once before the table
  bool stopAfterReceipt = false;  // end the program once that purchase is journalled
  double secondsPerGame = 90;  // more than this on average ends the run as failed
};

class Autoplay {
 public:
  static constexpr const char* kWaitScene = TableSession::kWaitScene;

  Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings, AutoplayOptions options);
  ~Autoplay();

  // Throws std::exception when the server or the context cannot start.
  void Start();
  bool Finished() const { return finished_; }
  int ExitCode() const { return failures_.empty() ? 0 : 1; }

 private:
  TableSession::Hooks Hooks();
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  void OnHandled(const TableEvent& event, bool completed);
  void CheckChips(const TableEvent& event);
  // A private table plays once a friend has joined with its code.
  void InviteGuest();
  std::string ServerRecord(const TableEvent& event);
  void Watch();
  // Not fatal: the run goes on to its last game and then fails.
  void Fail(std::string why, bool fatal = false);
  void Finish();
  std::string SeatLine() const;
  static std::string Refusal(const TableEvent& event);

  Engine& engine_;
  AutoplayOptions options_;
  TableSession session_;
  std::unique_ptr<TableBot> bot_;
  std::unique_ptr<PrivateTableGuest> guest_;
  std::unique_ptr<EconomyRun> purchase_;
  Subscription watch_;
  std::uint64_t received_ = 0;
  std::uint64_t handled_ = 0;
  int games_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
