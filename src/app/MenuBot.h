#pragma once
// The player in the main menu during autoplay: looks at the menu like a player would and presses
// only what a player could press (shown, usable buttons): closes a notice that stands open,
// picks a random boot amount the player can afford of one kind of table and takes the table;
// at a private table it opens the private panel, picks an amount and creates the table, or, as
// the friend, types the code it was given and joins. It never calls an operation directly.
//
// Made by Autoplay for each opening of the menu; lives no longer than that scene's tree.

#include <cstdint>
#include <random>
#include <string>

#include "lobby/GetBootAmount.h"
#include "platform/core/Subscription.h"
#include "scenes/MainMenuSceneBuilder.h"

namespace kp {

class Engine;

class MenuBot {
 public:
  // Takes a table of `kind` ("limit", "private", ...); with a `code`, joins that private table.
  MenuBot(Engine& engine, const MainMenuView& view, std::string kind, std::string code,
          std::uint32_t seed);

  bool Done() const { return done_; }
  // The boot amount it chose, once it has.
  const std::string& Chosen() const { return chosen_; }

 private:
  void Think();
  bool CloseNotice();
  bool PickSlot(GetBootAmount::GameType type);
  bool OpenPrivatePanel();
  bool JoinByCode();

  Engine& engine_;
  MainMenuView view_;
  std::string kind_;
  std::string code_;
  std::mt19937 random_;
  double nextLook_ = 0;
  bool done_ = false;
  std::string chosen_;
  Subscription update_;
};

}  // namespace kp
