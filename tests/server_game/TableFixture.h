/*
 * Supplies the fixture for tests of a single table. A test opens the table, seats players, may fix
 * the cards, and then alternates between running the clock to a given turn and sending a player's
 * event. Results are read from the links, which record what each player was sent, and from the
 * ledger. Work posted by an event is run before the helper returns, so a test can check the answer
 * at once.
 */
#pragma once
// A table on a manual clock with players whose pushes are recorded, and the moves they make.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "server/game/ManualScheduler.h"
#include "server/game/Table.h"
#include "server_game/CardText.h"
#include "server_game/GameTestSupport.h"

namespace kp::server::test {

using namespace std::chrono_literals;

// Zero lies within every positive bound, so each random choice the table makes is the same on
// every run.
class ZeroRandom : public RandomSource {
 public:
  std::uint32_t Below(std::uint32_t) override { return 0; }
};

inline GameSettings Quiet() {
  GameSettings s;
  s.botIds.clear();
  s.botChat = false;
  return s;
}

class TableTest : public ::testing::Test {
 protected:
  // Taking the count also resets it, so errors from one test are not charged to the next.
  void TearDown() override { EXPECT_EQ(TakeLoggedErrors(), 0); }

  // The settings are copied here, so a test must change them before opening; later changes do not
  // reach the table. A table that is already open is closed first.
  void Open(std::string type = "limit", std::int64_t boot = 100) {
    if (table) table->Close();
    table = std::make_shared<Table>(TableConfig{"tb1", type, boot, type == "private" ? "123456" : ""},
                                    scheduler.MakeStrand(), ledger,
                                    std::make_shared<const GameSettings>(settings), handle,
                                    std::make_unique<ZeroRandom>());
  }

  RecordingLink& Sit(const std::string& id, std::int64_t chips = 10000, std::int64_t force = 0) {
    ledger.Add(id, chips, force);
    auto link = std::make_shared<RecordingLink>();
    links[id] = link;
    table->Join(id, link);
    scheduler.RunReady();
    return *link;
  }

  // Hands by seat for a first game (dealer seat 0): dealt from seat 1 round to seat 0.
  void Stack(std::vector<const char*> handsBySeat) {
    std::vector<Card> cards;
    // Starts at seat 1 and wraps round: with three hands the order is 1, 2, 0, which puts the
    // dealer's cards last.
    for (std::size_t i = 1; i <= handsBySeat.size(); ++i) {
      auto hand = test::H(handsBySeat[i % handsBySeat.size()]);
      cards.insert(cards.end(), hand.begin(), hand.end());
    }
    table->StackNextDeal(std::move(cards));
  }

  // Runs the clock until `done` holds; fails instead of hanging when it never does.
  template <class Pred>
  void RunUntil(Pred done, int limit = 10000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return;
      ASSERT_TRUE(scheduler.RunNext()) << "nothing left to run";
      // Checked after every single step, so a failure points at the step that lost or made chips.
      ASSERT_EQ(ledger.Total() + table->Pot(), ledger.BroughtIn()) << "chips not conserved";
    }
    FAIL() << "condition never reached";
  }

  void UntilTurnOf(int seat) {
    RunUntil([&] { return table->CurrentPhase() == Table::Phase::Turn && table->TurnSeat() == seat; });
  }

  void Event(const std::string& id, std::string_view event, std::string_view json = {}) {
    table->OnPlayerEvent(id, event, json);
    scheduler.RunReady();
  }

  void Chaal(const std::string& id, int multiplier = 1) {
    Event(id, "play_chaal", "{\"multiplier\":\"" + std::to_string(multiplier) + "\"}");
  }

  // Seats n players "p0".."p(n-1)" and runs to the first turn (seat 1).
  void StartWith(int players, std::vector<const char*> hands = {}) {
    for (int i = 0; i < players; ++i) Sit("p" + std::to_string(i));
    if (!hands.empty()) Stack(hands);
    UntilTurnOf(1);
  }

  bool Refused(const std::string& id) {
    // A player who has been sent nothing yet does not count as refused.
    auto last = links[id]->LastPush();
    return last && last->status != "success";
  }

  // Members are destroyed in reverse order, so the fixture lets go of the table before the owner,
  // ledger and scheduler it was built with.
  ManualScheduler scheduler;
  MemoryLedger ledger;
  NotingOwner owner;
  std::shared_ptr<OwnerHandle> handle = std::make_shared<OwnerHandle>(&owner);
  GameSettings settings = Quiet();
  std::shared_ptr<Table> table;
  std::map<std::string, std::shared_ptr<RecordingLink>> links;
};

}  // namespace kp::server::test
