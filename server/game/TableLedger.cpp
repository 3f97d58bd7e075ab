// A Table's ledger writes: off the strand, one at a time, paused and retried while the ledger
// cannot record them.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/game/Table.h"

namespace kp::server {

namespace {

bool IsUnavailable(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const LedgerUnavailable&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::string WhatOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void Table::Record(LedgerJob job, LedgerThen then, LedgerFailed failed) {
  if (pending_) throw std::logic_error("a second ledger write while one is out");
  pending_ = PendingWrite{std::move(job), std::move(then), std::move(failed), mover_};
  SubmitPending();
}

void Table::SubmitPending() {
  auto run = [self = shared_from_this(), job = pending_->job] {
    LedgerResult result;
    std::exception_ptr error;
    try {
      result = job(self->ledger_);
      self->potMirror_ += result.potDelta;
    } catch (...) {
      error = std::current_exception();
    }
    self->strand_->Post([self, result = std::move(result), error]() mutable {
      TaskScope scope(*self);
      if (!self->closed_) self->OnLedgerAnswer(std::move(result), error);
    });
  };
  if (ledgerQueue_) ledgerQueue_->Submit(std::move(run));
  else run();
}

void Table::OnLedgerAnswer(LedgerResult result, std::exception_ptr error) {
  if (!pending_) return;
  if (error && IsUnavailable(error)) {
    if (!paused_) {
      paused_ = true;
      pausedSince_ = strand_->Now();
      pausedTurn_ = turnSerial_;
      retryDelay_ = settings_.ledgerRetryFirst;
      spdlog::warn("table {}: paused, the ledger cannot record: {}", config_.tbid, WhatOf(error));
    }
    if (!abandoning_ && strand_->Now() - pausedSince_ >= settings_.ledgerGiveUp) AbandonGame();
    return RetryLater();
  }
  PendingWrite done = std::move(*pending_);
  pending_.reset();
  mover_ = done.mover;
  Guarded([&] {
    if (!error) return done.then(result);
    if (done.failed) return done.failed(error);
    std::rethrow_exception(error);
  });
  mover_.reset();
  if (paused_) ResumeAfterPause();
  RunDeferred();
}

void Table::RetryLater() {
  retryTimer_ = strand_->After(retryDelay_, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (self && !self->closed_ && self->pending_) self->SubmitPending();
  });
  retryDelay_ = std::min(retryDelay_ * 2, settings_.ledgerRetryMost);
}

// A turn that was under way before the pause and still is (the move that waited was refused)
// starts again in full: its clock ran while nobody could play. The clients hear it again too.
void Table::ResumeAfterPause() {
  paused_ = false;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(strand_->Now() -
                                                                            pausedSince_);
  spdlog::info("table {}: the ledger records again after {} ms", config_.tbid, waited.count());
  if (phase_ != Phase::Turn || turnSerial_ != pausedTurn_) return;
  turnStarted_ = strand_->Now();
  PushSame("user_turn", {SeatEntry(Player(turn_))});
  Arm(phaseTimer_, settings_.turnTime, [this] { TurnTimedOut(); });
  MaybeBotTurn(turn_);
}

// The write in question is dropped (it changed nothing); what the escrow holds goes back to
// its owners, a write of its own that keeps being tried until the ledger takes it.
void Table::AbandonGame() {
  abandoning_ = true;
  spdlog::warn("table {}: the ledger failed for {} s; the game ends and every bet goes back",
               config_.tbid, std::chrono::duration_cast<std::chrono::seconds>(
                                 settings_.ledgerGiveUp).count());
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  const bool betsMade = !contributions_.empty();
  for (auto& [playerId, amount] : contributions_) {
    if (const int seat = FindSeat(playerId); seat >= 0) Player(seat).account.chips += amount;
  }
  contributions_.clear();
  pot_ = 0;
  // Before its boots were recorded the game had not begun for the clients: nothing to call off.
  if (betsMade) {
    std::vector<Entry> entries;
    for (const auto& seat : seats_) {
      if (seat) entries.push_back(SeatEntry(*seat));
    }
    Push(
        "game_finished", [&](const SeatedPlayer&) { return entries; }, "Game cancelled",
        "The game could not be recorded. Every bet has been returned.");
  }
  ClearGame();
  phase_ = Phase::Ending;
  pending_ = PendingWrite{
      [pot = potId_](Ledger& l) {
        std::int64_t refunded = 0;
        for (const auto& r : l.RefundPot(pot)) refunded += r.chips;
        return LedgerResult{{}, -refunded};
      },
      [this](const LedgerResult&) {
        abandoning_ = false;
        paused_ = false;
        spdlog::info("table {}: the bets of the cancelled game are back", config_.tbid);
        phase_ = Phase::Starting;
        Arm(phaseTimer_, settings_.pauseBetweenGames, [this] {
          phase_ = Phase::Waiting;
          MaybeStart();
        });
      },
      {},
      std::nullopt};
}

void Table::Step(std::function<void()> step) {
  if (pending_) {
    deferred_.push_back(std::move(step));
    return;
  }
  Guarded(step);
}

void Table::RunDeferred() {
  while (!pending_ && !deferred_.empty() && !closed_) {
    auto step = std::move(deferred_.front());
    deferred_.pop_front();
    Guarded(step);
  }
}

// Where a step ends: a refusal goes back to the player who moved; anything else is logged
// (and the player, if any, asked to try again). Returns whether the step went through.
bool Table::Guarded(const std::function<void()>& step) {
  auto refuse = [this](std::string_view why) {
    if (!mover_) return;
    if (const int seat = FindSeat(mover_->playerId); seat >= 0)
      Refuse(Player(seat), mover_->event, why);
  };
  try {
    step();
    return true;
  } catch (const Refusal& refusal) {
    if (!mover_) spdlog::error("table {}: {}", config_.tbid, refusal.what());
    refuse(refusal.what());
  } catch (const InsufficientChips& e) {
    if (!mover_) spdlog::error("table {}: {}", config_.tbid, e.what());
    refuse("Not enough chips");
  } catch (const std::exception& e) {
    if (mover_) {
      spdlog::error("table {}: {} from {} failed: {}", config_.tbid, mover_->event,
                    mover_->playerId, e.what());
    } else {
      spdlog::error("table {}: {}", config_.tbid, e.what());
    }
    refuse("Please try again");
  }
  return false;
}

// On the calling thread: used when the table closes, when no strand will run again.
bool Table::RefundPotNow() {
  try {
    ledger_.RefundPot(potId_);
    return true;
  } catch (const std::exception& e) {
    spdlog::error("table {}: pot {} stays in escrow until the next start: {}", config_.tbid,
                  potId_, e.what());
    return false;
  }
}

}  // namespace kp::server
