#pragma once
// Walks the whole road with nobody at the keyboard: a TableSession goes through the loading
// scene (the bot picks the language on a first run and presses the guest login) to the main
// menu, where an EconomyRun collects a due daily bonus and makes the asked purchase, a MenuBot
// picks a table of the asked kind there, a TableBot plays the local seat, and
// after the asked number of games the bot leaves the table and the run ends back in the menu,
// once the menu shows the chips the server records. It prints "scene NAME" as each scene loads
// and one line per handled push (its kind, every seat's chips label and the table's status
// line), and checks after each game that the chips shown on the local seat are the server's own
// record. At a private table a friend joins: a second client of its own (FriendClient) that
// takes the code through its menu.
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

class EconomyRun;
class FriendClient;
struct MainMenuView;
class MenuBot;
class StartupBot;
class TableBot;

struct AutoplayOptions : TableSessionOptions {
  std::string language = "en";  // "en" or "hi": the button the bot presses on a first run
  int games = 3;
  // Nobody plays the local seat: the run ends when the server has booted the player for missed
  // turns and the menu shows its notice.
  bool sitOut = false;
  std::string buy;                // a store product to buy once in the menu, before the table
  bool stopAfterReceipt = false;  // end the program once that purchase is journalled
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
  void OnMenu(const MainMenuView& view);
  void ChooseTable(const MainMenuView& view);
  void CheckMenuChips(const MainMenuView& view);
  void LeaveTable();
  void ReadBootedOutNotice();
  void OnTableBuilt(const TableSceneView& view, NetworkManager& net);
  void OnHandled(const TableEvent& event, bool completed);
  void CheckChips(const TableEvent& event);
  // A private table plays once a friend has joined with its code.
  void InviteGuest();
  std::string ServerRecord(const TableEvent& event);
  std::string ServerChips();
  void Watch();
  // Prints "scene NAME"; back in the menu after the last game, checks its chips.
  void OnSceneLoaded(const std::string& name);
  // Not fatal: the run goes on to its last game and then fails.
  void Fail(std::string why, bool fatal = false);
  void Finish();
  std::string SeatLine() const;
  std::string StatusLine() const;
  static std::string Refusal(const TableEvent& event);

  Engine& engine_;
  AutoplayOptions options_;
  TableSession session_;
  std::unique_ptr<MenuBot> menuBot_;
  std::unique_ptr<TableBot> bot_;
  std::unique_ptr<FriendClient> friend_;
  std::unique_ptr<EconomyRun> economy_;
  bool leaving_ = false;
  std::unique_ptr<MainMenuView> backInMenu_;
  std::unique_ptr<MainMenuView> bootedMenu_;  // sitting out: the menu the table sent us to
  bool tableSeen_ = false;
  Subscription watch_;
  SceneManager& scenes_;
  // The scene manager may outlive this object: its listener checks this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<StartupBot> startup_;
  std::string lastRecord_;  // the server's chips after the last game
  std::uint64_t received_ = 0;
  std::uint64_t handled_ = 0;
  int games_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
