#pragma once
// What the headless player does in the first menu, before it picks a table: it presses the
// menu's Bonus button when the bonus is due and waits until it is collected (`bonus collected
// N`), waits until what the purchase journal kept from an earlier run is credited and, with a
// product to buy, buys that product once through the store layer (confirmed at once) until it
// is credited (`purchase credited ORDER N`); after each it checks the chips the client holds
// against the server's record. With `stopAfterReceipt` the program ends the moment the purchase is
// journalled, before the server hears of it (what the kill-and-restart test needs).
//
// Owned by the Autoplay, which owns the session it holds.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Subscription.h"

namespace kp {

class Engine;
class InAppValues;
class TableSession;
struct MainMenuView;

class EconomyRun {
 public:
  EconomyRun(Engine& engine, TableSession& session, std::string product, bool stopAfterReceipt,
              std::function<void(std::string)> fail);
  ~EconomyRun();

  // Made once the session has started (its store exists) and before its login is answered.
  // The first menu: `done` runs once there is nothing left to do there.
  void OnMenu(const MainMenuView& view, std::function<void()> done);

 private:
  enum class Step { BeforeMenu, Buying, Done };
  void Watch();
  bool ClaimBonus();
  void Buy(InAppValues& store);
  void Release();
  void CheckChips();

  Engine& engine_;
  TableSession& session_;
  std::string product_;
  bool stopAfterReceipt_;
  std::function<void(std::string)> fail_;
  Subscription watch_;
  Step step_ = Step::BeforeMenu;
  std::unique_ptr<MainMenuView> menu_;
  std::function<void()> done_;
  bool bought_ = false;
  bool checkInMenu_ = false;
  int menuFrames_ = 0;
  bool bonusAsked_ = false;
  bool bonusPending_ = false;
  double deadline_ = 0;
  std::chrono::steady_clock::time_point confirmedAt_;
};

}  // namespace kp
