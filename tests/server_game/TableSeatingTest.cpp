/*
 * Seats, drops and removes players and checks three sides of it: the pushes recorded on the
 * players' links, what the owner is told (left, switched, humans) and the chips in the ledger. A
 * test opens a table, seats players, moves the scheduler's clock by hand and then reads the last
 * push of a given name. The grace period and the timers sent to clients are checked against that
 * clock, so the exact advances matter. Choosing variations and relaying chat and gifts are covered
 * as well.
 */
#include <gtest/gtest.h>

#include "server_game/TableFixture.h"

namespace kp::server {
namespace {

using test::RecordingLink;
using test::TableTest;
using namespace std::chrono_literals;

// The pointer leads into data, so the push has to outlive it: callers keep the push in a local or
// use the result within the same expression. It is null when the player has no entry, and many
// callers dereference it unchecked because they seated that player themselves.
const TableResponseDataResponse* EntryOf(const TableResponseData& data, const std::string& id) {
  for (const auto& entry : data.response) {
    if (entry.playerId == id) return &entry;
  }
  return nullptr;
}

// The pot of 700 is three boots (300), p1's seen chaal (200) and the 200 p2 pays for asking. p2
// spends 500 ms of his turn before he asks, and the side show is 1000 ms old when p3 joins, so the
// two clocks can be told apart: sstimer reads 1.00 and the turn timer 0.00.
TEST_F(TableTest, JoiningMidSideShowSeesTheTableAsItStands) {
  Open();
  StartWith(3);
  Event("p1", "view_cards");
  Chaal("p1");
  UntilTurnOf(2);
  scheduler.AdvanceBy(500ms);
  Event("p2", "view_cards");
  Event("p2", "side_show");
  scheduler.AdvanceBy(1000ms);
  auto& late = Sit("p3");

  auto info = late.Last("get_table_info");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->response[0].type, "limit");
  EXPECT_EQ(info->response[0].bootedAmountChips, "100");
  EXPECT_EQ(info->response[0].chaalAmountLimit, "12800");
  EXPECT_EQ(info->response[0].tableAmountLimit, "102400");
  EXPECT_EQ(info->response[0].totalAmount, "700");

  auto seen = late.Last("new_players_connected");
  ASSERT_TRUE(seen);
  ASSERT_EQ(seen->response.size(), 4u);
  for (const auto& entry : seen->response) EXPECT_TRUE(entry.cards.empty()) << entry.playerId;
  const auto* asker = EntryOf(*seen, "p2");
  const auto* asked = EntryOf(*seen, "p1");
  ASSERT_TRUE(asker && asked);
  EXPECT_EQ(asker->sideShow, "1");
  EXPECT_EQ(asked->sideShow, "2");
  EXPECT_EQ(asked->sstimer, "1.00");
  EXPECT_EQ(asked->ssmaxTimer, "10.00");
  EXPECT_EQ(asker->turn, "1");
  EXPECT_EQ(asker->timer, "0.00") << "the turn clock stops while a side show is answered";
  EXPECT_EQ(asked->preAmount, "200");
  EXPECT_EQ(EntryOf(*seen, "p0")->preAmount, "100") << "before his first bet: the boot";
  EXPECT_EQ(asked->isBlind, "false");
  EXPECT_EQ(EntryOf(*seen, "p3")->isActive, "false");
  EXPECT_EQ(EntryOf(*seen, "p0")->dealer, "1");

  // p3's arrival is pushed to those already seated too, with the cards filled in per receiver: p2
  // gets his own three but not p1's, although p1 has looked at his.
  auto mine = links["p2"]->Last("new_players_connected");
  EXPECT_EQ(EntryOf(*mine, "p2")->cards.size(), 3u) << "a seen player gets his own cards";
  EXPECT_TRUE(EntryOf(*mine, "p1")->cards.empty());
}

TEST_F(TableTest, JoiningMidTurnCarriesTheElapsedTurnTime) {
  Open();
  StartWith(2);
  scheduler.AdvanceBy(3250ms);
  auto& late = Sit("p2");
  EXPECT_EQ(EntryOf(*late.Last("new_players_connected"), "p1")->timer, "3.25");
  EXPECT_EQ(EntryOf(*late.Last("new_players_connected"), "p1")->maxTimer, "20.00");
}

TEST_F(TableTest, AFullTableRefusesTheSixth) {
  Open();
  for (int i = 0; i < 5; ++i) Sit("p" + std::to_string(i));
  auto& sixth = Sit("p5");
  ASSERT_TRUE(sixth.LastPush());
  EXPECT_NE(sixth.LastPush()->status, "success");
  // The refused player is reported to the owner in the same list as those who leave, and the count
  // of humans stays at five.
  EXPECT_EQ(owner.left, std::vector<std::string>{"p5"});
  EXPECT_EQ(owner.humans, 5);
}

// The link pointer says which connection was lost. Joining again within the grace period replaces
// the link and calls off the removal, so a late close of the old link must not start another.
// Losing the current link does count, and then the seat is kept up to the last millisecond of
// disconnectGrace.
TEST_F(TableTest, ADisconnectedPlayerKeepsHisSeatForTheGracePeriod) {
  Open();
  StartWith(2);
  Event("p1", "view_cards");
  table->Disconnected("p1", links["p1"].get());
  scheduler.AdvanceBy(1000ms);
  EXPECT_TRUE(owner.left.empty());

  // The new link is not stored in links, so the entry for p1 there still stands for the old
  // connection when its late close is played further down.
  auto back = std::make_shared<RecordingLink>();
  table->Join("p1", back);
  auto seen = back->Last("new_players_connected");
  ASSERT_TRUE(back->Last("get_table_info") && seen);
  EXPECT_EQ(EntryOf(*seen, "p1")->cards.size(), 3u);

  table->Disconnected("p1", links["p1"].get());  // the old connection closing late is ignored
  scheduler.AdvanceBy(settings.disconnectGrace);
  EXPECT_TRUE(owner.left.empty());

  table->Disconnected("p1", back.get());
  scheduler.AdvanceBy(settings.disconnectGrace - 1ms);
  EXPECT_TRUE(owner.left.empty()) << "turns time out, the seat stays";
  scheduler.AdvanceBy(1ms);
  EXPECT_EQ(owner.left, std::vector<std::string>{"p1"});
  EXPECT_EQ(links["p0"]->Last("leave_table")->response[0].playerId, "p1");
}

TEST_F(TableTest, LeavingPassesTheTurnAndTheLastOneStandingWins) {
  Open();
  StartWith(3);
  Event("p1", "leave_table");
  EXPECT_EQ(links["p1"]->Last("leave_table")->response[0].playerId, "p1");
  EXPECT_EQ(links["p0"]->Last("leave_table")->response[0].position, "1");
  UntilTurnOf(2);
  Event("p2", "leave_table");
  EXPECT_EQ(ledger.Chips("p0"), 9900 + 300) << "the leavers' boots stay in the pot";
  EXPECT_EQ(owner.left, (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(TableTest, SwitchingLeavesForTheHub) {
  Open();
  StartWith(2);
  Event("p1", "switch_table");
  EXPECT_TRUE(links["p1"]->Last("leave_table"));
  EXPECT_EQ(owner.switched, std::vector<std::string>{"p1"});

  Open("private");
  Sit("q0");
  Event("q0", "switch_table");
  EXPECT_TRUE(Refused("q0"));
  // The owner's list still holds p1 from the first table, so a size of 1 means q0 was not added.
  EXPECT_TRUE(owner.switched.size() == 1);
}

TEST_F(TableTest, APlayerShortOfTheBootIsSentAway) {
  Open();
  Sit("p0");
  Sit("p1", 50);
  Sit("p2");
  // Seat 1 would have the first turn after the dealer at seat 0; with p1 sent away before the deal
  // it falls to seat 2.
  UntilTurnOf(2);
  EXPECT_EQ(links["p1"]->Last("outoff_chips")->response[0].playerId, "p1");
  EXPECT_FALSE(links["p1"]->Last("leave_table")) << "he is already on his way to the menu";
  EXPECT_EQ(links["p0"]->Last("leave_table")->response[0].playerId, "p1");
  EXPECT_EQ(links["p0"]->Last("start_game")->response.size(), 2u);
  EXPECT_EQ(ledger.Chips("p1"), 50);
}

TEST_F(TableTest, TheChooserSetsTheVariationAndJokersAreMarked) {
  Open("variation_limit");
  Sit("p0");
  Sit("p1");
  Sit("p2");
  // The hands are stacked before the game is run. It then stops for a variation to be chosen, so
  // the test waits for that phase and not for a turn.
  Stack({"2h 3s 9c", "As 7d 2c", "5h 6s 8c"});
  RunUntil([&] { return table->CurrentPhase() == Table::Phase::ChoosingVariation; });
  auto select = links["p2"]->Last("select_variations");
  ASSERT_TRUE(select);
  EXPECT_EQ(select->response[0].playerId, "p0");
  EXPECT_EQ(select->response[0].variation, "1");

  Event("p1", "view_cards");  // looking while the variation is chosen is allowed
  EXPECT_FALSE(links["p1"]->Last("view_cards")->response[0].cards[0].var);
  Event("p1", "set_variations", R"({"var_type":"AK47"})");
  EXPECT_TRUE(Refused("p1")) << "only the chooser chooses";
  // A refused choice does not use up the chooser's right: the table keeps waiting and takes AK47
  // next.
  Event("p0", "set_variations", R"({"var_type":"Muflis"})");
  EXPECT_TRUE(Refused("p0"));
  Event("p0", "set_variations", R"({"var_type":"AK47"})");
  EXPECT_EQ(links["p2"]->Last("set_variations")->response[0].var_type, "AK47");

  auto again = links["p1"]->Last("view_cards_var");
  ASSERT_TRUE(again);
  const auto& cards = again->response[0].cards;
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_TRUE(cards[0].var && cards[1].var) << "the ace and the seven are jokers";
  EXPECT_FALSE(cards[2].var);
  EXPECT_FALSE(links["p0"]->Last("view_cards_var")) << "who has not looked gets nothing";
  UntilTurnOf(1);
  EXPECT_EQ(Sit("p3").Last("get_table_info")->response[0].var_type, "AK47");
}

TEST_F(TableTest, ASilentChooserGetsAVariationPicked) {
  Open("variation_nolimit");
  Sit("p0");
  Sit("p1");
  RunUntil([&] { return table->CurrentPhase() == Table::Phase::ChoosingVariation; });
  scheduler.AdvanceBy(settings.variationTime);
  ASSERT_TRUE(links["p1"]->Last("set_variations"));
  // Which variation gets picked is left open; the name just has to be one that ParseVariation
  // accepts.
  EXPECT_TRUE(ParseVariation(links["p1"]->Last("set_variations")->response[0].var_type));
  EXPECT_EQ(table->CurrentPhase(), Table::Phase::Turn);
}

TEST_F(TableTest, ChatAndGiftsAreRelayedOnlyWhenSound) {
  // The flag relayed drives both checks: a sound event reaches p1 and is not refused, an unsound
  // one is refused to p0 and does not reach p1. The cases show that a sender has to name himself,
  // that a gift needs a receiver at the table, and that a message may be neither empty nor 201
  // letters long.
  struct Case {
    const char* event;
    std::string json;
    bool relayed;
  } cases[] = {
      {"send_message", R"({"playerId":"p0","messages":"Hello"})", true},
      {"send_message", R"({"playerId":"p1","messages":"I am p1"})", false},
      {"send_message", R"({"playerId":"p0","messages":""})", false},
      {"send_message", R"({"playerId":"p0","messages":")" + std::string(201, 'a') + "\"}",
       false},
      {"send_message", "{broken", false},
      {"send_items", R"({"type":"local","firstPerson":"p0","secondPerson":"p1","itemNumber":"emoji_3"})",
       true},
      {"send_items", R"({"type":"local","firstPerson":"p0","secondPerson":"p1","itemNumber":"../../x"})",
       false},
      {"send_items", R"({"type":"nonlocal","firstPerson":"p0","secondPerson":"p1","itemNumber":"5"})",
       true},
      {"send_items", R"({"type":"nonlocal","firstPerson":"p0","secondPerson":"p1","itemNumber":"x"})",
       false},
      {"send_items", R"({"type":"nonlocal","firstPerson":"p0","secondPerson":"zz","itemNumber":"5"})",
       false},
      {"send_items", R"({"type":"nonlocal","firstPerson":"p1","secondPerson":"p0","itemNumber":"5"})",
       false},
  };
  Open();
  Sit("p0");
  Sit("p1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    links["p1"]->Clear();
    Event("p0", c.event, c.json);
    auto relayed = links["p1"]->Last(c.event);
    EXPECT_EQ(relayed.has_value(), c.relayed);
    EXPECT_EQ(Refused("p0"), !c.relayed);
    if (relayed && std::string_view(c.event) == "send_message") {
      EXPECT_EQ(relayed->response[0].messages, "Hello");
      EXPECT_EQ(relayed->response[0].playerId, "p0");
    }
    if (relayed && std::string_view(c.event) == "send_items") {
      EXPECT_EQ(relayed->response[0].firstPerson, "p0");
      EXPECT_EQ(relayed->response[0].secondPerson, "p1");
    }
  }
}

// p0 bets whenever he has the turn, so the misses are p1's. With two players a missed turn packs
// p1 and ends the game, which makes one miss per game; that is why GamesPlayed equals
// bootAfterMissedTurns when he is sent out.
TEST_F(TableTest, APlayerWhoKeepsMissingHisTurnsIsBootedOut) {
  Open();
  Sit("p0");
  Sit("p1");
  RunUntil([&] {
    if (table->CurrentPhase() == Table::Phase::Turn && table->TurnSeat() == 0) Chaal("p0");
    return links["p1"]->Last("leave_table").has_value();
  }, 100000);
  auto booted = links["p1"]->Last("leave_table");
  EXPECT_EQ(booted->popupMessageTitle, "Booted Out!");
  EXPECT_FALSE(booted->popupMessageBody.empty());
  EXPECT_EQ(table->GamesPlayed(), settings.bootAfterMissedTurns);
  EXPECT_EQ(owner.left, std::vector<std::string>{"p1"});
}

TEST_F(TableTest, ClosingMidGameGivesThePotBack) {
  Open();
  StartWith(3);
  // The doubled blind chaal adds 200 to the three boots, so 500 chips have to go back when the
  // table closes, 300 of them to p1.
  Chaal("p1", 2);
  table->Close();
  for (const char* id : {"p0", "p1", "p2"}) EXPECT_EQ(ledger.Chips(id), 10000) << id;
  EXPECT_EQ(table->Pot(), 0);
}

}  // namespace
}  // namespace kp::server
