#pragma once
// What the headless player does in the menu's stead, between the login and the table: it holds
// the session until the daily bonus is collected when it is due (`bonus collected N`), what
// the purchase journal kept from an earlier run is credited and, with a product to buy, that
// product is bought once through the store layer (confirmed at once) and credited (`purchase
// credited ORDER N`); after each it checks the chips the client holds against the server's
// record. With `stopAfterReceipt` the program ends the moment the purchase is
// journalled, before the server hears of it (what the kill-and-restart test needs).
//
// Owned by the Autoplay, which owns the session it holds.

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/Subscription.h"

namespace kp {

class BonusPanel;
class Engine;
class InAppValues;
class TableSession;

class EconomyRun {
 public:
  EconomyRun(Engine& engine, TableSession& session, std::string product, bool stopAfterReceipt,
              std::function<void(std::string)> fail);
  ~EconomyRun();

  // Made once the session has started (its store exists) and before its login is answered.
  // The session's login hook: always holds it; the table is asked for once the run is done.
  bool OnLoggedIn();

 private:
  enum class Step { BeforeLogin, Buying, Done };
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
  Step step_ = Step::BeforeLogin;
  bool bought_ = false;
  bool checkAtLogin_ = false;
  BonusPanel* bonus_ = nullptr;
  bool bonusClaimed_ = false;
  bool bonusPending_ = false;
  double deadline_ = 0;
  std::chrono::steady_clock::time_point confirmedAt_;
};

}  // namespace kp
