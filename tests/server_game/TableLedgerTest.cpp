// A table whose ledger cannot record for a while: it waits with its state kept, tries again, and
// either goes on where it stood or gives every bet back.
#include <gtest/gtest.h>

#include "server_game/TableFixture.h"

namespace kp::server {
namespace {

using test::TableTest;
using namespace std::chrono_literals;

// FailWritesOf fails p1's writes until it is called again, so his chaal stays pending and its 100
// chips reach neither the pot (300, three boots) nor his balance. Twice the turn time then passes,
// which would pack p1 if his clock still ran. After recovery the same chaal goes through without
// being sent again: pot 400, p1 at 10000 - 100 - 100 = 9800.
TEST_F(TableTest, ALedgerThatCannotRecordPausesTheTableUntilItCanThenTheGameGoesOn) {
  Open();
  StartWith(3);
  ledger.FailWritesOf({"p1"});
  Chaal("p1");
  EXPECT_FALSE(Refused("p1")) << "the move waits; it is not refused";
  EXPECT_TRUE(table->PausedForLedger());
  Event("p2", "view_cards");  // reaches a paused table: it waits its turn

  scheduler.AdvanceBy(settings.turnTime * 2);
  EXPECT_EQ(table->CurrentPhase(), Table::Phase::Turn);
  EXPECT_EQ(table->TurnSeat(), 1) << "the turn clock stands still while the table waits";
  EXPECT_TRUE(links["p0"]->Named("pack").empty());
  EXPECT_FALSE(links["p2"]->Last("view_cards"));
  EXPECT_EQ(table->Pot(), 300);
  // Tried again with a growing delay: a handful of times in 40 s, not a spin.
  EXPECT_GE(ledger.refusedWrites, 5);
  EXPECT_LE(ledger.refusedWrites, 20);

  ledger.FailWritesOf({});
  // A retry can be as far off as the longest delay, so the clock must move by that much before the
  // pause can be expected to end.
  scheduler.AdvanceBy(settings.ledgerRetryMost);
  EXPECT_FALSE(table->PausedForLedger());
  EXPECT_EQ(table->Pot(), 400);
  EXPECT_EQ(ledger.Chips("p1"), 9800);
  auto chaal = links["p0"]->Last("play_chaal");
  ASSERT_TRUE(chaal);
  EXPECT_EQ(chaal->response[0].playerId, "p1");
  EXPECT_TRUE(links["p2"]->Last("view_cards")) << "what waited runs once the table goes on";
  UntilTurnOf(2);
}

TEST_F(TableTest, ALedgerThatStaysDownEndsTheGameAndEveryBetGoesBackOnceItRecords) {
  settings.ledgerGiveUp = 10s;
  Open();
  StartWith(3);
  Chaal("p1");
  UntilTurnOf(2);
  // Failing p2 alone holds back everyone's refund: p1's own writes still work, yet his balance
  // stays at 9800 until p2 can be recorded too.
  ledger.FailWritesOf({"p2"});
  Chaal("p2");
  scheduler.AdvanceBy(settings.ledgerGiveUp + settings.ledgerRetryMost);  // the next try gives up

  for (const char* id : {"p0", "p1", "p2"}) {
    auto finished = links[id]->Last("game_finished");
    ASSERT_TRUE(finished) << id << " is told";
    EXPECT_EQ(finished->popupMessageTitle, "Game cancelled");
  }
  EXPECT_EQ(ledger.Chips("p1"), 9800) << "the refund itself waits for the ledger";
  EXPECT_EQ(ledger.InPots(), 400);
  EXPECT_EQ(table->Pot(), 400) << "the escrow still holds it";

  ledger.FailWritesOf({});
  scheduler.AdvanceBy(settings.ledgerRetryMost);
  for (const char* id : {"p0", "p1", "p2"}) EXPECT_EQ(ledger.Chips(id), 10000) << id;
  EXPECT_EQ(ledger.InPots(), 0);
  EXPECT_EQ(table->Pot(), 0);
  RunUntil([&] { return links["p0"]->Named("start_game").size() == 2; });
}

TEST_F(TableTest, ATableClosedWhileTheLedgerCannotWriteLeavesItsPotInEscrowForTheNextStart) {
  Open();
  StartWith(2);
  // The list is empty, but the second argument makes the writes fail, so the refund that Close
  // tries cannot be recorded. The clock is not moved afterwards: the pot of two boots stays behind
  // without waiting for a retry.
  ledger.FailWritesOf({}, true);
  table->Close();
  EXPECT_EQ(test::TakeLoggedErrors(), 1) << "the pot left in escrow is logged";
  EXPECT_EQ(ledger.InPots(), 200);
  EXPECT_EQ(table->Pot(), 200) << "the hub still counts what the escrow holds";
  ledger.FailWritesOf({});
  ledger.RefundPot("tb1-1");  // what the next start does
  EXPECT_EQ(ledger.Chips("p0") + ledger.Chips("p1"), 20000);
}

TEST_F(TableTest, ATablePausedForItsLedgerHoldsUpNoOther) {
  Open();
  // Both tables share the scheduler and the ledger but run on strands of their own. This one gets
  // a copy of the settings, so a later change to settings would not reach it.
  auto other = std::make_shared<Table>(TableConfig{"tb2", "limit", 100, ""}, scheduler.MakeStrand(),
                                       ledger, std::make_shared<const GameSettings>(settings),
                                       handle, std::make_unique<test::ZeroRandom>());
  for (const char* id : {"p0", "p1"}) Sit(id);
  for (const char* id : {"q0", "q1"}) {
    ledger.Add(id, 10000);
    links[id] = std::make_shared<test::RecordingLink>();
    other->Join(id, links[id]);
  }
  auto atTurnOfSeat1 = [](const Table& t) {
    return t.CurrentPhase() == Table::Phase::Turn && t.TurnSeat() == 1;
  };
  // Both tables must stand at seat 1 at the same moment. The cap of 1000 steps keeps the loop
  // finite, and a scheduler with nothing left to run fails the test at once.
  for (int i = 0; i < 1000 && !(atTurnOfSeat1(*table) && atTurnOfSeat1(*other)); ++i)
    ASSERT_TRUE(scheduler.RunNext());

  ledger.FailWritesOf({"p1"});
  Chaal("p1");
  ASSERT_TRUE(table->PausedForLedger());
  other->OnPlayerEvent("q1", "play_chaal", "{\"multiplier\":\"1\"}");
  scheduler.RunReady();
  EXPECT_FALSE(other->PausedForLedger());
  EXPECT_EQ(other->Pot(), 300);
  // Five seconds is short of the 20 s turn time, so seat 0 still has his turn and has not been
  // packed.
  scheduler.AdvanceBy(5s);
  EXPECT_EQ(other->TurnSeat(), 0) << "the other table plays on";
  EXPECT_TRUE(table->PausedForLedger());
  other->Close();
}

}  // namespace
}  // namespace kp::server
