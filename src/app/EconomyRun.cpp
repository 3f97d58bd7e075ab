/*
 * Settles the player's economy in the menu before a table is chosen: first a due bonus, then at
 * most one purchase, then the callback given to OnMenu. Watch advances this each frame, while the
 * store's credit callback, installed at construction, moves step_ to Done when the asked product
 * is credited. After each change of chips the client's total is compared with the embedded
 * server's ledger. A timeout is reported as a failure but still releases the caller.
 */
#include "app/EconomyRun.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/TableSession.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "lobby/BonusPanel.h"
#include "lobby/InAppValues.h"
#include "platform/scene/Button.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "platform/core/Engine.h"
#include "platform/services/Services.h"
#include "platform/services/StorePurchases.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "wire/StoreData.h"

namespace kp {

namespace {

// Counted from OnMenu in unscaled time, for bonus and purchase together.
constexpr double kSeconds = 60;
// The exit status of a run ended on purpose in Buy, distinct from the 0 and 1 of
// Autoplay::ExitCode.
constexpr int kStoppedAfterReceipt = 75;

// Used for printing only, so a receipt that does not parse gives "?" instead of ending the run.
std::string OrderOf(const std::string& receipt) {
  try {
    return StoreData::CreateFromJSON(receipt).TransactionID;
  } catch (const std::exception&) {
    return "?";
  }
}

}  // namespace

EconomyRun::EconomyRun(Engine& engine, TableSession& session, std::string product,
                         bool stopAfterReceipt, std::function<void(std::string)> fail)
    : engine_(engine),
      session_(session),
      product_(std::move(product)),
      stopAfterReceipt_(stopAfterReceipt),
      fail_(std::move(fail)) {
  InAppValues* store = session_.Context().gameManager->inAppValuesCanvas;
  if (!store) return;
  // Installed before any menu exists, because journalled purchases may be credited as early as the
  // login.
  store->onCredited = [this](const InAppValues::Credit& c) {
    if (!c.credited) {
      // A failed resend is not held against this run; only its own purchase is.
      if (!c.resent) fail_("purchase of " + c.productId + " not credited: " + c.why);
      return;
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - confirmedAt_);
    std::printf("purchase credited %s %lld%s\n", OrderOf(c.receipt).c_str(),
                static_cast<long long>(c.reward), c.resent ? " (sent again)" : "");
    if (!c.resent) std::printf("confirmed to credited totals in %.1f ms\n", ms.count());
    std::fflush(stdout);
    // Before the menu the login's own total is checked there instead.
    if (step_ == Step::BeforeMenu)
      checkInMenu_ = true;
    else
      CheckChips();
    // A journalled purchase of the same product that is sent again does not count as the one asked
    // for.
    if (!c.resent && c.productId == product_) step_ = Step::Done;
  };
}

EconomyRun::~EconomyRun() { watch_.Reset(); }

void EconomyRun::OnMenu(const MainMenuView& view, std::function<void()> done) {
  menu_ = std::make_unique<MainMenuView>(view);
  done_ = std::move(done);
  step_ = Step::Buying;
  deadline_ = engine_.UnscaledTime() + kSeconds;
  // A credit that came before the menu was only noted; its total is checked here.
  if (checkInMenu_) CheckChips();
  if (!session_.Context().gameManager->inAppValuesCanvas) return Release();
  watch_ = engine_.AddUpdate([this] { Watch(); });
}

void EconomyRun::Watch() {
  InAppValues& store = *session_.Context().gameManager->inAppValuesCanvas;
  if (engine_.UnscaledTime() > deadline_) {
    fail_("the store did not finish within " + std::to_string(static_cast<int>(kSeconds)) + " s");
    return Release();
  }
  // The purchase waits until the bonus is settled, so the two changes of chips do not overlap.
  if (!ClaimBonus()) return;
  if (step_ == Step::Buying && product_.empty()) step_ = Step::Done;
  if (step_ == Step::Buying && !bought_ && store.IsInitialized()) Buy(store);
  // Also waits for journalled purchases still being sent, even when nothing is to be bought.
  if (step_ == Step::Done && !store.Sending()) Release();
}

// The daily bonus, when the menu's Bonus button offers it (the menu has shown its countdown by
// the second frame); true once there is nothing left to wait for.
bool EconomyRun::ClaimBonus() {
  if (bonusAsked_) return !bonusPending_;
  if (++menuFrames_ < 2) return false;
  bonusAsked_ = true;
  BonusPanel* bonus = session_.Bonus();
  if (!bonus || !menu_->bonusButton || !menu_->bonusButton->CanClick()) return true;
  auto refreshMenu = bonus->onTotalsChanged;
  // Wraps the menu's own callback so the header still refreshes. The wrapper stays installed, and
  // bonusPending_ limits the report to the first change after the click.
  bonus->onTotalsChanged = [this, refreshMenu](std::int64_t chips, std::int64_t force) {
    if (refreshMenu) refreshMenu(chips, force);
    if (!bonusPending_) return;
    bonusPending_ = false;
    std::printf("bonus collected %lld\n", static_cast<long long>(chips));
    std::fflush(stdout);
    CheckChips();
  };
  // A click that is not accepted leaves nothing to wait for.
  bonusPending_ = menu_->bonusButton->Click();
  return !bonusPending_;
}

void EconomyRun::Buy(InAppValues& store) {
  bought_ = true;
  // Replaces the window's question with an immediate yes, and notes the time from which the credit
  // is measured.
  if (auto* layer = dynamic_cast<StorePurchases*>(session_.GetServices().purchases.get()))
    layer->SetConfirm([this](const Product&, std::function<void(bool)> answer) {
      confirmedAt_ = std::chrono::steady_clock::now();
      answer(true);
    });
  if (stopAfterReceipt_)
    store.afterJournalled = [] {
      // _Exit runs no destructors and flushes no streams, hence the explicit flush. The journal
      // entry stays behind for a later start to send.
      std::printf("purchase journalled; the program stops before the server answers\n");
      std::fflush(stdout);
      std::_Exit(kStoppedAfterReceipt);
    };
  // The product id alone chooses the call: an id containing ".deal" is bought as a deal.
  if (product_.find(".deal") != std::string::npos)
    store.BuyDeals(product_);
  else
    store.BuyInApp(product_);
  if (!store.Journal().Unreadable().empty()) fail_("the purchase journal has unreadable entries");
}

void EconomyRun::Release() {
  watch_.Reset();
  step_ = Step::Done;
  menu_.reset();
  // done_ is emptied before it is called, so it runs once per OnMenu even if the call leads back
  // here.
  if (auto done = std::exchange(done_, nullptr)) done();
}

// Only the embedded server's ledger can be read directly; with a configured server the check is
// skipped. A missing account counts as a mismatch.
void EconomyRun::CheckChips() {
  server::GameServer* server = session_.EmbeddedServer();
  if (!server) return;
  const auto account = server->Ledger().Find(session_.LocalPlayerId());
  const std::int64_t held = session_.Context().gameManager->localPlayerChips;
  if (!account || account->chips != held)
    fail_("after the purchase the client holds " + std::to_string(held) + " chips, the server " +
          (account ? std::to_string(account->chips) : std::string("none")));
  else
    std::printf("chips %lld, as the server's record\n", static_cast<long long>(held));
  std::fflush(stdout);
}

}  // namespace kp
