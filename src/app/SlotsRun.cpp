/*
 * Runs a session that goes from the menu into the slots and, with autoplay, spins a set number of
 * times and returns. The session's hooks report the menus and the built scene, Watch starts the
 * series and guards the time, and OnSpin checks each result. Leaving always goes through the
 * scene's menu button, so the run normally ends in BackAtMenu. Failures are collected on the way;
 * only some of them set finished_ at once, the others let the run return to the menu first.
 */
#include "app/SlotsRun.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <utility>

#include "app/StartupBot.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "format/NumberFormat.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "slots/SlotsManager.h"

namespace kp {

namespace {

// An allowance for the deadline in real seconds, not the pace of the spins.
constexpr double kSecondsPerSpin = 12;

std::string Join(const std::vector<std::string>& cards) {
  std::string out;
  for (const std::string& c : cards) out += (out.empty() ? "" : " ") + c;
  return out;
}

}  // namespace

SlotsRun::SlotsRun(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                   SlotsRunOptions options)
    : engine_(engine),
      scenes_(scenes),
      options_(std::move(options)),
      session_(engine, scenes, settings, options_, Hooks()) {}

SlotsRun::~SlotsRun() {
  // The update stops first, since Watch uses the session and the scene.
  watch_.Reset();
  startup_.reset();
}

// The hooks only capture `this`, so they can be made while the constructor is still setting up the
// members.
TableSession::Hooks SlotsRun::Hooks() {
  TableSession::Hooks hooks;
  hooks.onMenu = [this](const MainMenuView& view) { OnMenu(view); };
  hooks.onSlotsBuilt = [this](SlotsManager& slots) { OnBuilt(slots); };
  hooks.onFailed = [this](const std::string& why) {
    Fail(why);
    finished_ = true;
  };
  return hooks;
}

void SlotsRun::Start() {
  // At the server's test pace the reels turn at four times theirs too.
  if (options_.autoplay && options_.fastServer) engine_.SetTimeScale(4.f);
  if (options_.autoplay)
    startup_ = std::make_unique<StartupBot>(engine_, scenes_, options_.language, [this](const std::string& why) {
      Fail(why);
      finished_ = true;
    });
  session_.Start();
  // A minute for startup and login plus the allowance per spin: 5 spins give 60 + 12 * 5 = 120 s.
  // Unscaled time keeps the limit the same when the game runs at four times its pace.
  deadline_ = engine_.UnscaledTime() + 60 + kSecondsPerSpin * options_.spins;
  watch_ = engine_.AddUpdate([this] { Watch(); });
}

// The first menu opens the slots through its button; the next one is the way back.
void SlotsRun::OnMenu(const MainMenuView& view) {
  if (slotsOpened_) return BackAtMenu();
  // Set before the click, so the next menu counts as the way back. The slots are opened without
  // autoplay too.
  slotsOpened_ = true;
  if (view.slotsButton && view.slotsButton->Click()) return;
  Fail("the menu's Slots button cannot be pressed");
  finished_ = true;
}

void SlotsRun::OnBuilt(SlotsManager& slots) {
  slots_ = &slots;
  played_ = 0;
  // Tells Watch to start the series at its next update; the buttons are not pressed from inside
  // the hook.
  playing_ = false;
  slots.onSpinFinished = [this](const SlotsSpinOutcome& outcome) { OnSpin(outcome); };
}

void SlotsRun::Watch() {
  if (finished_ || !options_.autoplay) return;
  if (engine_.UnscaledTime() > deadline_) {
    Fail("timed out after " + std::to_string(played_) + " spins");
    finished_ = true;
    return;
  }
  // Before the scene is built, after it is left, and while a load is still pending there is
  // nothing to press.
  if (!slots_ || scenes_.LoadPending()) return;
  if (!playing_) return StartPlaying();
  // A series that stopped by itself (too few chips) before its last spin.
  if (played_ > 0 && played_ < options_.spins && !slots_->isPlayingAutoBet &&
      slots_->spinButton->interactable) {
    // Not counted as a failure: the run leaves through the menu with the spins it has. With
    // played_ at 0 this does not apply, as the first result may still be on its way.
    std::printf("the series stopped after %d spins\n", played_);
    slots_->menuButton->Click();
  }
}

// Through the scene's own buttons, as a player would press them.
void SlotsRun::StartPlaying() {
  // Set before pressing, so a refused button is not tried again at each update.
  playing_ = true;
  SlotsManager& s = *slots_;
  if (options_.spins > 1) {
    // Each loop ends at the wanted count or when its button refuses the click. Should the steps
    // skip the count, say from 5 to 10 with 7 wanted, the second loop stops at 10, and OnSpin
    // still leaves after the seventh spin.
    while (s.numberOfSpins > options_.spins && s.spinDecreaseButton->Click()) {}
    while (s.numberOfSpins < options_.spins && s.spinIncreaseButton->Click()) {}
  }
  if (!options_.screenshot.empty()) s.SlideInfo();
  const bool pressed = options_.spins > 1 ? s.autoSpinButton->Click() : s.spinButton->Click();
  if (!pressed) {
    Fail("the spin button cannot be used with " +
         std::to_string(session_.Context().gameManager->localPlayerChips) + " chips");
    // The failure is recorded, then the run goes back to the menu, where it finishes.
    s.menuButton->Click();
  }
}

void SlotsRun::OnSpin(const SlotsSpinOutcome& outcome) {
  // Without autoplay the spins are the player's own and are neither counted nor checked.
  if (!options_.autoplay) return;
  ++played_;
  // A spin without an answer has no cards or chips to compare, so the series ends here.
  if (!outcome.answered) {
    Fail("spin " + std::to_string(played_) + ": " + outcome.why);
    slots_->menuButton->Click();
    return;
  }
  std::printf("spin %d: %s %s won %lld chips %lld\n", played_, Join(outcome.cards).c_str(),
              outcome.won ? outcome.rank.c_str() : "-", static_cast<long long>(outcome.winAmount),
              static_cast<long long>(outcome.chips));
  std::fflush(stdout);
  CheckChips("spin " + std::to_string(played_), true);
  // Only the first spin is pictured, and only if a way to save was given; a failed save prints
  // nothing and the series goes on.
  if (played_ == 1 && !options_.screenshot.empty() && options_.saveScreenshot &&
      options_.saveScreenshot(options_.screenshot))
    std::printf("screenshot %s\n", options_.screenshot.string().c_str());
  if (played_ >= options_.spins) slots_->menuButton->Click();
}

void SlotsRun::BackAtMenu() {
  // The slots scene is over, so the pointer is cleared before anything else; Watch and CheckChips
  // both test it.
  slots_ = nullptr;
  // A run already ended, for instance by the deadline, is not reported a second time.
  if (!options_.autoplay || finished_) return;
  std::printf("back at the menu after %d spins with %lld chips\n", played_,
              static_cast<long long>(session_.Context().gameManager->localPlayerChips));
  CheckChips("back at the menu", false);
  finished_ = true;
}

// An empty string means there is no record to compare with: no embedded server, or no account for
// this player. CheckChips then passes without a check.
std::string SlotsRun::ServerChips() {
  server::GameServer* server = session_.EmbeddedServer();
  if (!server) return "";
  auto account = server->Ledger().Find(session_.LocalPlayerId());
  return account ? std::to_string(account->chips) : "";
}

// Against the embedded server's ledger; a configured server's record is what it answered.
void SlotsRun::CheckChips(const std::string& when, bool labelToo) {
  const std::string record = ServerChips();
  if (record.empty()) return;
  const std::int64_t held = session_.Context().gameManager->localPlayerChips;
  // Compared as text, since the record arrives as text; 1500 held against "1400" is a failure and
  // skips the check of the label.
  if (std::to_string(held) != record)
    return Fail(when + ": the client holds " + std::to_string(held) + " chips, the server " + record);
  if (!labelToo || !slots_ || !slots_->chipsText) return;
  // The label shows the shortened table format, so the held amount goes through the same formatter
  // before the two are compared.
  const std::string expected = NumberFormat::FormatNumberOnTable(held);
  if (slots_->chipsText->text != expected)
    Fail(when + ": the scene shows " + slots_->chipsText->text + ", not " + expected);
}

// Only logs and keeps the reason. A caller that wants the run to stop sets finished_ or presses
// the menu button itself.
void SlotsRun::Fail(std::string why) {
  spdlog::error("slots: {}", why);
  failures_.push_back(std::move(why));
}

}  // namespace kp
