#pragma once
// Walks the whole road with nobody at the keyboard: a TableSession logs in and opens the main
// menu, a MenuBot picks a table of the asked kind there, a TableBot plays the local seat, and
// after the asked number of games the bot leaves the table and the run ends back in the menu,
// once the menu shows the chips the server records. It prints each scene as it loads and one
// line per handled push (its kind and every seat's chips label), and checks after each game
// that the chips shown on the local seat are the server's own record. At a private table a
// friend joins: a second client of its own (FriendClient) that takes the code through its menu.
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

class FriendClient;
struct MainMenuView;
class MenuBot;
class TableBot;

struct AutoplayOptions : TableSessionOptions {
  int games = 3;
  // Nobody plays the local seat: the run ends when the server has booted the player for missed
  // turns and the menu shows its notice.
  bool sitOut = false;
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
  void OnSceneLoaded(const std::string& name);
  void OnMenu(const MainMenuView& view);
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
  // Not fatal: the run goes on to its last game and then fails.
  void Fail(std::string why, bool fatal = false);
  void Finish();
  std::string SeatLine() const;
  static std::string Refusal(const TableEvent& event);

  Engine& engine_;
  AutoplayOptions options_;
  TableSession session_;
  std::unique_ptr<MenuBot> menuBot_;
  std::unique_ptr<TableBot> bot_;
  std::unique_ptr<FriendClient> friend_;
  bool leaving_ = false;
  std::unique_ptr<MainMenuView> backInMenu_;
  std::unique_ptr<MainMenuView> bootedMenu_;  // sitting out: the menu the table sent us to
  bool tableSeen_ = false;
  Subscription watch_;
  std::string lastRecord_;  // the server's chips after the last game
  std::uint64_t received_ = 0;
  std::uint64_t handled_ = 0;
  int games_ = 0;
  double deadline_ = 0;
  bool finished_ = false;
  std::vector<std::string> failures_;
};

}  // namespace kp
