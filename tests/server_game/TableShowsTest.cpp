/*
 * Sets up known hands and checks how a game is decided: by a show, a side show, a forced side
 * show, the pot limit or the others packing. The tests stack cards seat by seat, run the game to
 * the turn they need and send an event or let time pass. They then compare what different players
 * were sent, since some shows turn the hands for part of the table only. The expected sums start
 * from 10000 chips a player, with seat 0 dealing and seat 1 first to act.
 */
#include <gtest/gtest.h>

#include "server_game/TableFixture.h"

namespace kp::server {
namespace {

using test::TableTest;

// Keeps the order of the entries, which the tests rely on: the asker comes before the asked, and
// winners are listed from the dealer's left.
std::vector<std::string> Ids(const TableResponseData& data) {
  std::vector<std::string> ids;
  for (const auto& entry : data.response) ids.push_back(entry.playerId);
  return ids;
}

// A blind show costs one stake, so the pot is three boots. At boot 100 a tie splits 300 into 150
// each: p1, who paid 200, ends at 9950 and p0, who paid 100, at 10050. At boot 101 the pot of 303
// gives p1 152 and p0 151, so p1 ends at 10000 - 202 + 152 = 9950 and p0 at 10000 - 101 + 151 =
// 10050. The tied hands differ in suit alone.
TEST_F(TableTest, ShowPaysTheBetterHandAndSplitsTies) {
  struct Case {
    const char* name;
    std::int64_t boot;
    const char* seat0;
    const char* seat1;
    std::int64_t chips0, chips1;
    std::vector<std::string> winners;
  } cases[] = {
      {"asker wins", 100, "2h 3h 5d", "As Ks Qs", 9900, 10100, {"p1"}},
      {"other wins", 100, "As Ks Qs", "2h 3h 5d", 10200, 9800, {"p0"}},
      {"tie splits", 100, "Ah Kh 9d", "As Ks 9c", 10050, 9950, {"p1", "p0"}},
      {"odd chip to the first from the dealer", 101, "Ah Kh 9d", "As Ks 9c", 10050, 9950,
       {"p1", "p0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("limit", c.boot);
    StartWith(2, {c.seat0, c.seat1});
    Event("p1", "user_show");
    auto show = links["p0"]->Last("user_show");
    ASSERT_TRUE(show);
    EXPECT_EQ(Ids(*show), (std::vector<std::string>{"p1", "p0"}));
    EXPECT_EQ(show->response[0].cards.size(), 3u) << "a show turns both hands for everyone";
    EXPECT_EQ(show->response[1].cards.size(), 3u);
    auto won = links["p0"]->Last("user_winner");
    ASSERT_TRUE(won);
    EXPECT_EQ(Ids(*won), c.winners);
    EXPECT_EQ(won->response[0].totalAmount, std::to_string(3 * c.boot));
    EXPECT_FALSE(links["p0"]->Last("user_winner_card")->response[0].msg.empty());
    EXPECT_TRUE(links["p0"]->Last("game_finished"));
    EXPECT_EQ(ledger.Chips("p0"), c.chips0);
    EXPECT_EQ(ledger.Chips("p1"), c.chips1);
    EXPECT_EQ(table->Pot(), 0);
  }
}

TEST_F(TableTest, OlcTablesTellEveryWinnerTheAmountHeTook) {
  // Both types play the same tie, so the table type is what makes the difference.
  for (const char* type : {"OLC", "limit"}) {
    SCOPED_TRACE(type);
    Open(type, 100);
    StartWith(2, {"Ah Kh 9d", "As Ks 9c"});  // a tie: the pot of 300 is split
    Event("p1", "user_show");
    auto olc = links["p0"]->Last("OLC_winning_amount");
    if (std::string_view(type) != "OLC") {
      EXPECT_FALSE(olc) << "only OLC tables send it";
      continue;
    }
    ASSERT_TRUE(olc);
    ASSERT_EQ(Ids(*olc), (std::vector<std::string>{"p1", "p0"}));
    for (const auto& entry : olc->response) {
      EXPECT_EQ(entry.amount, "150");
      EXPECT_EQ(entry.name, "Player " + entry.playerId);
      EXPECT_EQ(entry.tempname, "-1");
      EXPECT_EQ(entry.facebook, "false");
    }
    EXPECT_TRUE(links["p1"]->Last("OLC_winning_amount")) << "every player hears it";
  }
}

TEST_F(TableTest, ShowNeedsExactlyTwoPlayers) {
  Open();
  StartWith(3);
  // A third player still in the game is enough for a refusal, and no stake is taken: the pot stays
  // at three boots.
  Event("p1", "user_show");
  EXPECT_TRUE(Refused("p1"));
  EXPECT_EQ(table->Pot(), 300);
}

// Silence sends nothing: the test lets sideShowTime run out, which must end the same way as
// Decline.
enum class Answer { Accept, Decline, Silence };

// Both players look at their cards first, and p2 asks on his turn, with p1 the player before him.
// Two pairs of kings with a two are equal, and then p2, the asker, packs. When the side show is
// not accepted nobody packs. In every case the turn goes on to seat 0.
TEST_F(TableTest, SideShowPacksTheWeakerHandAndATieGoesAgainstTheAsker) {
  struct Case {
    const char* name;
    const char* asked;  // seat 1
    const char* asker;  // seat 2
    Answer answer;
    const char* loser;  // "" when nobody packs
  } cases[] = {
      {"asker stronger", "2h 3s 5c", "As Ad 2c", Answer::Accept, "p1"},
      {"asked stronger", "As Ad 2c", "2h 3s 5c", Answer::Accept, "p2"},
      {"tie", "Ks Kd 2c", "Kh Kc 2d", Answer::Accept, "p2"},
      {"declined", "2h 3s 5c", "As Ad 2c", Answer::Decline, ""},
      {"unanswered", "2h 3s 5c", "As Ad 2c", Answer::Silence, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    StartWith(3, {"9h 8s 6c", c.asked, c.asker});
    Event("p1", "view_cards");
    Chaal("p1");
    UntilTurnOf(2);
    Event("p2", "view_cards");
    const auto chips = ledger.Chips("p2");
    Event("p2", "side_show");
    EXPECT_EQ(ledger.Chips("p2"), chips - 200) << "a side show costs a seen chaal";
    auto asked = links["p1"]->Last("side_show");
    ASSERT_TRUE(asked);
    EXPECT_EQ(Ids(*asked), (std::vector<std::string>{"p2", "p1"}));

    Event("p0", "side_show_accept");
    EXPECT_TRUE(Refused("p0")) << "only the asked player answers";
    if (c.answer == Answer::Accept) Event("p1", "side_show_accept");
    if (c.answer == Answer::Decline) Event("p1", "side_show_decline");
    if (c.answer == Answer::Silence) scheduler.AdvanceBy(settings.sideShowTime);

    if (c.answer == Answer::Accept) {
      // Entry 1 is the asked player's hand. The asker gets its three cards, while p0 gets both
      // entries without cards and learns the outcome from the pack and side_show_winner pushes.
      auto seenByAsker = links["p2"]->Last("side_show_accept");
      auto seenByThird = links["p0"]->Last("side_show_accept");
      ASSERT_TRUE(seenByAsker && seenByThird);
      EXPECT_EQ(seenByAsker->response[1].cards.size(), 3u);
      EXPECT_TRUE(seenByThird->response[0].cards.empty()) << "a side show is private";
      EXPECT_TRUE(seenByThird->response[1].cards.empty());
      EXPECT_EQ(links["p0"]->Last("pack")->response[0].playerId, c.loser);
      EXPECT_NE(links["p0"]->Last("side_show_winner")->response[0].playerId, c.loser);
    } else {
      EXPECT_TRUE(links["p0"]->Last("side_show_decline"));
      EXPECT_FALSE(links["p0"]->Last("pack"));
    }
    UntilTurnOf(0);
  }
}

// p2 has looked but p1 has not, which is enough to refuse. The attempt costs nothing: 400 is three
// boots and p1's blind chaal.
TEST_F(TableTest, SideShowRefusedUnlessBothAreSeenAndThreePlay) {
  Open();
  StartWith(3);
  Chaal("p1");  // p1 stays blind
  UntilTurnOf(2);
  Event("p2", "view_cards");
  Event("p2", "side_show");
  EXPECT_TRUE(Refused("p2"));
  EXPECT_EQ(table->CurrentPhase(), Table::Phase::Turn);
  EXPECT_EQ(table->Pot(), 400);
}

// Seat 1 moves first, so the player before him is p0, whose consent is not needed: the result is
// there without an answer from him. p1 pays 2 of his 5 units and a blind stake of 100 on top of
// the boot, which leaves 3 units and 9800 chips. A tie goes against the forcer.
TEST_F(TableTest, ForceSideShowCostsForceUnitsAndThePreviousPlayerMustShow) {
  struct Case {
    const char* name;
    const char* forced;  // seat 0
    const char* forcer;  // seat 1
    const char* loser;
  } cases[] = {
      {"forcer stronger", "2h 3s 5c", "As Ad 2c", "p0"},
      {"forced stronger", "As Ad 2c", "2h 3s 5c", "p1"},
      {"tie", "Ks Kd 2c", "Kh Kc 2d", "p1"},
  };
  settings.forceDeduct = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Sit("p0");
    Sit("p1", 10000, 5);
    Sit("p2");
    Stack({c.forced, c.forcer, "9h 8s 6c"});
    UntilTurnOf(1);
    Event("p1", "force_side_show");
    EXPECT_EQ(ledger.ForceSideShows("p1"), 3);
    EXPECT_EQ(ledger.Chips("p1"), 9800);
    auto toForced = links["p0"]->Last("force_side_show");
    auto toThird = links["p2"]->Last("force_side_show");
    ASSERT_TRUE(toForced && toThird);
    EXPECT_EQ(Ids(*toForced), (std::vector<std::string>{"p1", "p0"}));
    EXPECT_EQ(toForced->response[0].cards.size(), 3u);
    EXPECT_TRUE(toForced->response[1].cards.empty()) << "a blind player's own cards stay hidden";
    EXPECT_EQ(toForced->response[1].force, "1");
    EXPECT_EQ(toForced->response[0].forcesideshow, "3");
    EXPECT_TRUE(toThird->response[0].cards.empty());
    EXPECT_EQ(links["p2"]->Last("pack")->response[0].playerId, c.loser);
    EXPECT_NE(links["p2"]->Last("force_side_show_winner")->response[0].playerId, c.loser);
  }
}

// p1 has one unit against a price of two, and keeps both it and his chips. q1 has units enough, so
// there it is the number of players that gets him refused.
TEST_F(TableTest, ForceSideShowRefusedWithoutUnitsOrWithTwoPlayers) {
  settings.forceDeduct = 2;
  Open();
  Sit("p0");
  Sit("p1", 10000, 1);
  Sit("p2");
  UntilTurnOf(1);
  Event("p1", "force_side_show");
  EXPECT_TRUE(Refused("p1"));
  EXPECT_EQ(ledger.ForceSideShows("p1"), 1);
  EXPECT_EQ(ledger.Chips("p1"), 9900);

  Open();
  Sit("q0");
  Sit("q1", 10000, 5);
  RunUntil([&] { return table->CurrentPhase() == Table::Phase::Turn; });
  Event("q1", "force_side_show");
  EXPECT_TRUE(Refused("q1"));
  EXPECT_EQ(ledger.ForceSideShows("q1"), 5);
}

// Three boots and a blind chaal make exactly 400, so reaching the limit ends the game; it need not
// be passed. All three hands are turned although nobody had looked, and p2's straight flush takes
// the pot.
TEST_F(TableTest, PotLimitShowsEveryHandAndPaysTheBest) {
  settings.potLimitFactor = 4;  // pot limit 400 at boot 100
  Open();
  StartWith(3, {"2h 3s 5c", "9h 9s 2c", "Ah Kh Qh"});
  Chaal("p1");
  RunUntil([&] { return links["p0"]->Last("game_finished").has_value(); });
  auto over = links["p0"]->Last("pot_limit_over");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->response.size(), 3u);
  for (const auto& entry : over->response) EXPECT_EQ(entry.cards.size(), 3u);
  EXPECT_FALSE(over->popupMessageBody.empty());
  EXPECT_EQ(Ids(*links["p0"]->Last("user_winner")), std::vector<std::string>{"p2"});
  EXPECT_EQ(ledger.Chips("p2"), 9900 + 400);
}

// p1 lets his whole turn pass, so he packs and p0 takes both boots: 9900 + 200 = 10100. The table
// then goes on to another game without any input.
TEST_F(TableTest, TurnTimeOutPacksAndTheLastPlayerWins) {
  Open();
  StartWith(2);
  scheduler.AdvanceBy(settings.turnTime);
  EXPECT_EQ(links["p0"]->Last("pack")->response[0].playerId, "p1");
  EXPECT_EQ(Ids(*links["p0"]->Last("user_winner")), std::vector<std::string>{"p0"});
  EXPECT_TRUE(links["p0"]->Last("user_winner_card")->response[0].msg.empty())
      << "a hand nobody had to show stays unnamed";
  EXPECT_EQ(ledger.Chips("p0"), 10100);
  RunUntil([&] { return table->GamesPlayed() == 2; });
}

// Both players bet blind twice, the most that maxBlind allows here. When p1's third turn comes he
// has been shown his cards without asking, and his stake is therefore 200, twice the blind 100. p0
// gets the same event without the cards.
TEST_F(TableTest, AfterTheLastBlindBetThePlayerSeesHisCards) {
  settings.maxBlind = 2;
  Open();
  StartWith(2);
  for (int round = 0; round < 2; ++round) {
    Chaal("p1");
    UntilTurnOf(0);
    Chaal("p0");
    UntilTurnOf(1);
  }
  auto seen = links["p1"]->Last("view_cards");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->response[0].cards.size(), 3u);
  EXPECT_EQ(links["p1"]->Last("user_turn")->response[0].amount, "200");
  EXPECT_FALSE(links["p0"]->Last("view_cards")->response[0].cards.size());
}

}  // namespace
}  // namespace kp::server
