/*
 * Plays the opening of a game, from the boot to the first bets, and checks that pushes, chips and
 * turn agree after a move. The tests seat players, run the scheduler until a given seat has the
 * turn and send events as a client would. An accepted bet has to show up in the player's ledger
 * balance, in the pot and in the push. A refused one has to leave the chips, the pot and the turn
 * as they were.
 */
#include <gtest/gtest.h>

#include "server_game/TableFixture.h"

namespace kp::server {
namespace {

using test::TableTest;

// Three boots of 100 are taken before the first turn, so the pot starts at 300 and each start_game
// entry carries that total. Seat 0 deals and seat 1 moves first.
TEST_F(TableTest, BootFromEveryPlayerStartsTheGame) {
  Open();
  auto& first = Sit("p0");
  EXPECT_TRUE(first.Last("get_table_info"));
  Sit("p1");
  Sit("p2");
  UntilTurnOf(1);

  auto start = first.Last("start_game");
  ASSERT_TRUE(start);
  ASSERT_EQ(start->response.size(), 3u);
  for (const auto& entry : start->response) {
    EXPECT_EQ(entry.amount, "100");
    EXPECT_EQ(entry.totalAmount, "300");
    EXPECT_EQ(entry.isBlind, "true");
    EXPECT_TRUE(entry.cards.empty()) << "a deal shows nobody's cards";
  }
  EXPECT_EQ(start->response[0].position, "1");  // from the dealer's left
  EXPECT_EQ(ledger.Chips("p0"), 9900);
  EXPECT_EQ(table->Pot(), 300);

  auto turn = first.Last("user_turn");
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->response[0].playerId, "p1");
  EXPECT_EQ(turn->response[0].amount, "100");
  auto active = first.Last("active_users_on_table");
  ASSERT_EQ(active->response.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(active->response[i].position, std::to_string(i + 1)) << "seats count from 1 here";
    EXPECT_EQ(active->response[i].isActive, "true");
  }

  Event("p1", "pack");
  UntilTurnOf(2);
  EXPECT_EQ(first.Last("active_users_on_table")->response.size(), 2u) << "only who still plays";
}

// A bet is the stake doubled once for each step of the multiplier above 1, and twice that for a
// player who has seen his cards. With a stake of 100, multiplier 4 gives 100 * 2 * 2 * 2 = 800,
// and seen with multiplier 2 gives 2 * 200 = 400. The next blind player owes half of a seen bet,
// here 200. Multiplier 20 would come to over 100 million, far more than the 9900 chips left.
TEST_F(TableTest, ChaalStakesFollowBlindSeenAndDoubling) {
  struct Case {
    const char* name;
    std::string table;
    bool see;
    std::string multiplier;
    std::int64_t bet;       // 0: refused
    std::int64_t nextStake; // the following blind player's amount
  } cases[] = {
      {"blind", "limit", false, "1", 100, 100},
      {"blind doubled", "limit", false, "2", 200, 200},
      {"seen pays twice", "limit", true, "1", 200, 100},
      {"seen doubled", "limit", true, "2", 400, 200},
      {"one doubling on limit tables", "limit", false, "3", 0, 0},
      {"no limit doubles on", "nolimit", false, "4", 800, 800},
      {"not a number", "limit", false, "abc", 0, 0},
      {"decimal", "limit", false, "1.5", 0, 0},
      {"empty", "limit", false, "", 0, 0},
      {"zero", "limit", false, "0", 0, 0},
      {"more than the chips", "nolimit", true, "20", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the links of the case before, so that Last cannot find a push from an earlier round.
    links.clear();
    Open(c.table);
    StartWith(3);
    if (c.see) Event("p1", "view_cards");
    const auto chipsBefore = ledger.Chips("p1");
    const auto potBefore = table->Pot();
    Event("p1", "play_chaal", "{\"multiplier\":\"" + c.multiplier + "\"}");
    if (c.bet == 0) {
      EXPECT_TRUE(Refused("p1"));
      EXPECT_EQ(ledger.Chips("p1"), chipsBefore);
      EXPECT_EQ(table->Pot(), potBefore);
      EXPECT_EQ(table->TurnSeat(), 1);
      continue;
    }
    EXPECT_EQ(ledger.Chips("p1"), chipsBefore - c.bet);
    auto chaal = links["p0"]->Last("play_chaal");
    ASSERT_TRUE(chaal);
    EXPECT_EQ(chaal->response[0].amount, std::to_string(c.bet));
    EXPECT_EQ(chaal->response[0].totalAmount, std::to_string(potBefore + c.bet));
    UntilTurnOf(2);
    EXPECT_EQ(links["p0"]->Last("user_turn")->response[0].amount, std::to_string(c.nextStake));
  }
}

// A step's pushes to one client go out together: the table holds each link it pushes to until
// the step ends (the transport then writes them at once), and lets every one go.
TEST_F(TableTest, AStepsPushesReachEachLinkWhileTheTableHoldsIt) {
  Open();
  StartWith(3);
  // Clears what joining and dealing pushed, so that the pushes checked below come from the two
  // posted steps and what follows them.
  for (auto& [id, link] : links) link->Clear();
  table->Post([](Table& t) { t.OnPlayerEvent("p1", "play_chaal", R"({"multiplier":"1"})"); });
  table->Post([](Table& t) { t.OnPlayerEvent("p1", "send_message", R"({"playerId":"p1","messages":"hi"})"); });
  UntilTurnOf(2);
  for (auto& [id, link] : links) {
    SCOPED_TRACE(id);
    const auto pushes = link->All();
    ASSERT_FALSE(pushes.empty());
    for (const auto& push : pushes) EXPECT_TRUE(push.held) << push.data.responseMessage;
    // A count above 0 would mean that a step took hold of the link and did not let it go.
    EXPECT_EQ(link->Holds(), 0);
    EXPECT_TRUE(link->Last("play_chaal"));
    EXPECT_TRUE(link->Last("user_turn"));
  }
}

// It is p1's turn, so p2's moves are refused even when well formed. The list also has an event the
// table does not know (fly_away), text that is no JSON, and [1,2], which is valid JSON but not an
// object. Each refusal names the event it answers, the unknown one included.
TEST_F(TableTest, MovesOutOfTurnOrUnknownChangeNothing) {
  Open();
  StartWith(3);
  const auto total = ledger.Total();
  const std::pair<const char*, const char*> moves[] = {
      {"play_chaal", "{\"multiplier\":\"1\"}"}, {"pack", ""}, {"user_show", ""},
      {"side_show", ""}, {"force_side_show", ""}, {"side_show_accept", ""},
      {"set_variations", "{\"var_type\":\"AK47\"}"}, {"fly_away", ""},
      {"play_chaal", "not json"}, {"play_chaal", "[1,2]"}};
  for (auto [event, json] : moves) {
    Event("p2", event, json);
    EXPECT_TRUE(Refused("p2")) << event << " " << json;
    EXPECT_EQ(links["p2"]->LastPush()->responseMessage, event);
  }
  EXPECT_EQ(ledger.Total(), total);
  EXPECT_EQ(table->TurnSeat(), 1);
  EXPECT_EQ(table->Pot(), 300);
}

TEST_F(TableTest, AMoveTheLedgerCannotRecordIsRefusedAndChangesNothing) {
  Open();
  StartWith(2);
  // Unlike FailWritesOf in the ledger tests, this gets the move refused and logged instead of
  // leaving it to wait. p1 keeps his turn and has to send the chaal again once debits work.
  ledger.failDebitsOf = "p1";
  Chaal("p1");
  EXPECT_TRUE(Refused("p1"));
  EXPECT_EQ(test::TakeLoggedErrors(), 1);
  EXPECT_EQ(table->Pot(), 200);
  EXPECT_EQ(table->TurnSeat(), 1);
  ledger.failDebitsOf.clear();
  Chaal("p1");
  EXPECT_EQ(table->Pot(), 300);
}

TEST_F(TableTest, SeeingShowsTheCardsToTheOwnerOnly) {
  Open();
  StartWith(3, {"As Ks Qs", "2h 3h 4h", "9c 9d 2s"});
  Event("p2", "view_cards");  // not his turn: looking is always allowed
  auto own = links["p2"]->Last("view_cards");
  ASSERT_TRUE(own);
  ASSERT_EQ(own->response[0].cards.size(), 3u);
  // The first card is the stacked 9c, sent as words for suit and rank. The amount of 200 is what
  // p2 now pays as a seen player, twice the stake of 100.
  EXPECT_EQ(own->response[0].cards[0].type + "-" + own->response[0].cards[0].rank, "club-nine");
  EXPECT_EQ(own->response[0].amount, "200");
  EXPECT_EQ(own->response[0].isBlind, "false");
  auto others = links["p0"]->Last("view_cards");
  ASSERT_TRUE(others);
  EXPECT_TRUE(others->response[0].cards.empty());

  // A second look is refused because he has already seen his cards.
  Event("p2", "view_cards");
  EXPECT_TRUE(Refused("p2"));
}

}  // namespace
}  // namespace kp::server
