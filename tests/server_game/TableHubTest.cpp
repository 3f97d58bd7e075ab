/*
 * Drives the hub the way its callers do: a player asks for a table, gets a seat reserved, and then
 * claims it with a play event on his link. Each test adjusts the settings, builds the hub on a
 * manual clock, and steps that clock itself. Outcomes are read from the pushes recorded on links,
 * from the hub's seat lookup and from the ledger. Chips held by players and chips in pots must
 * together equal what was brought in.
 */
#include "server/game/TableHub.h"

#include <gtest/gtest.h>

#include "server/game/ManualScheduler.h"
#include "server_game/GameTestSupport.h"

namespace kp::server {
namespace {

using namespace std::chrono_literals;
using test::MemoryLedger;
using test::RecordingLink;

// Builds the play message from a seat. The boot amount goes out as a quoted string, not a JSON
// number.
std::string Login(const TableSeat& seat, const std::string& playerId) {
  return R"({"tbid":")" + seat.tbid + R"(","playerId":")" + playerId + R"(","type":")" +
         seat.type + R"(","tblBootedAmount":")" + std::to_string(seat.bootAmount) + "\"}";
}

class TableHubTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(test::TakeLoggedErrors(), 0); }

  // Call this after changing the settings, since the hub is constructed from them here. It only
  // appends bots, so tests that want none clear botIds first.
  void Build(int bots = 0) {
    for (int i = 0; i < bots; ++i) {
      settings.botIds.push_back("bot" + std::to_string(i));
      ledger.Add("bot" + std::to_string(i), 5000);
    }
    hub = std::make_unique<TableHub>(scheduler, ledger, settings);
  }

  // Goes through both stages, reservation and play, and returns the link once the posted work has
  // run. A player the ledger does not know is added with 100000 chips; one added earlier keeps his
  // own balance.
  std::shared_ptr<RecordingLink> Play(const std::string& id, std::string_view type = "limit",
                                      std::int64_t boot = 100) {
    if (!ledger.Find(id)) ledger.Add(id, 100000, 4);
    const TableSeat seat = hub->FindTable(id, type, boot);
    auto link = std::make_shared<RecordingLink>();
    hub->OnEvent(link, "play", Login(seat, id));
    scheduler.RunReady();
    return link;
  }

  bool Conserved() { return ledger.Total() + hub->ChipsInPots() == ledger.BroughtIn(); }

  // The condition is tested before each step, so it sees the state after every single task, and a
  // condition that already holds runs nothing. The ASSERT macros return from this helper only, so
  // the calling test carries on after a failure.
  template <class Pred>
  void RunUntil(Pred done, int limit = 200000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return;
      ASSERT_TRUE(scheduler.RunNext()) << "nothing left to run";
      ASSERT_TRUE(Conserved()) << "chips not conserved";
    }
    FAIL() << "condition never reached";
  }

  ManualScheduler scheduler;
  MemoryLedger ledger;
  GameSettings settings;
  std::unique_ptr<TableHub> hub;
};

TEST_F(TableHubTest, FindTableSeatsTogetherAndRefusesWhatIsNotOffered) {
  settings.botIds.clear();
  Build();
  ledger.Add("a", 10000);
  ledger.Add("b", 10000);
  ledger.Add("poor", 50);
  const TableSeat first = hub->FindTable("a", "limit", 100);
  EXPECT_EQ(hub->FindTable("b", "limit", 100).tbid, first.tbid);
  // The request names another type and boot, yet the held seat wins. No play event has been sent,
  // so the reservation alone is enough to bind him.
  EXPECT_EQ(hub->FindTable("a", "nolimit", 500).tbid, first.tbid) << "a seated player keeps his table";
  EXPECT_EQ(first.type, "limit");
  EXPECT_EQ(first.bootAmount, 100);

  EXPECT_THROW(hub->FindTable("nobody", "limit", 100), UnknownPlayer);
  EXPECT_THROW(hub->FindTable("poor", "limit", 100), TableRefused);
  EXPECT_THROW(hub->FindTable("poor", "limit", 123), TableRefused);
  EXPECT_THROW(hub->FindTable("poor", "casino", 100), TableRefused);
  EXPECT_THROW(hub->JoinPrivateTable("poor", "000000"), TableRefused);
}

TEST_F(TableHubTest, AFullTableMakesAnother) {
  settings.botIds.clear();
  Build();
  std::set<std::string> tables;
  for (int i = 0; i < 6; ++i) {
    ledger.Add("p" + std::to_string(i), 10000);
    tables.insert(hub->FindTable("p" + std::to_string(i), "nolimit", 500).tbid);
  }
  // The set drops repeated ids, so two entries for six players mean that one further table was
  // opened, not one per player.
  EXPECT_EQ(tables.size(), 2u);
}

TEST_F(TableHubTest, PlayNeedsTheSeatThatWasHandedOut) {
  settings.botIds.clear();
  Build();
  ledger.Add("a", 10000);
  ledger.Add("b", 10000);
  const TableSeat seat = hub->FindTable("a", "limit", 100);
  struct Case {
    const char* name;
    std::string event;
    std::string json;
  } cases[] = {
      {"no reservation", "play", Login(seat, "b")},
      {"unknown player", "play", Login(seat, "ghost")},
      {"wrong table", "play", Login(TableSeat{"tb999999", "limit", 100, ""}, "a")},
      {"not json", "play", "{{{"},
      {"a move before play", "play_chaal", R"({"multiplier":"1"})"},
      {"unknown event", "steal_pot", ""},
  };
  for (const Case& c : cases) {
    // A fresh link per case keeps the answers apart: each bad event must bring exactly one push,
    // and that push must not report success.
    auto link = std::make_shared<RecordingLink>();
    hub->OnEvent(link, c.event, c.json);
    scheduler.RunReady();
    ASSERT_EQ(link->Count(), 1u) << c.name;
    EXPECT_NE(link->LastPush()->status, "success") << c.name;
  }
  EXPECT_FALSE(hub->IsSeated("a"));
  EXPECT_FALSE(hub->IsSeated("b"));

  auto link = std::make_shared<RecordingLink>();
  // The failed attempts above included one with this very seat under another name; the reservation
  // must have survived them for its rightful player.
  hub->OnEvent(link, "play", Login(seat, "a"));
  scheduler.RunReady();
  EXPECT_TRUE(link->Last("get_table_info"));
  EXPECT_TRUE(link->Last("new_players_connected"));
  EXPECT_EQ(hub->SeatOf("a")->tbid, seat.tbid);
}

TEST_F(TableHubTest, PrivateTablesAreReachedByTheirCode) {
  settings.botIds.clear();
  Build();
  ledger.Add("host", 10000);
  ledger.Add("friend", 10000);
  const TableSeat seat = hub->FindTable("host", "private", 100);
  ASSERT_EQ(seat.privateCode.size(), 6u);
  // Picks a code that is sure to be wrong: should the table happen to have drawn 000000, 000001 is
  // tried instead.
  EXPECT_THROW(hub->JoinPrivateTable("friend", seat.privateCode == "000000" ? "000001" : "000000"),
               TableRefused);
  EXPECT_EQ(hub->JoinPrivateTable("friend", seat.privateCode).tbid, seat.tbid);
  auto link = std::make_shared<RecordingLink>();
  hub->OnEvent(link, "play", Login(seat, "host"));
  scheduler.RunReady();
  EXPECT_EQ(link->Last("get_table_info")->response[0].private_table_code, seat.privateCode);
}

TEST_F(TableHubTest, AnUnusedReservationLapses) {
  settings.botIds.clear();
  Build();
  ledger.Add("a", 10000);
  hub->FindTable("a", "limit", 100);
  // One millisecond past the reservation time, so the seat is no longer held when the late play
  // arrives.
  scheduler.AdvanceBy(settings.reservationTime + 1ms);
  ledger.Add("b", 10000);
  hub->FindTable("b", "limit", 100);
  auto late = std::make_shared<RecordingLink>();
  hub->OnEvent(late, "play", Login(TableSeat{"tb000001", "limit", 100, ""}, "a"));
  scheduler.RunReady();
  EXPECT_NE(late->LastPush()->status, "success");
}

TEST_F(TableHubTest, BotsJoinALoneHumanAndPlayWholeGamesInsideTheTurnTime) {
  settings.bootAfterMissedTurns = 0;  // the human here only ever lets his turns time out
  Build(6);
  auto human = Play("h1");
  std::map<std::string, GameClock::time_point> turnBegan;
  std::size_t seen = 0;
  int botMoves = 0;
  RunUntil([&] {
    // All() hands back the whole history each time, so seen remembers where the last look ended
    // and each push is handled once.
    auto pushes = human->All();
    for (; seen < pushes.size(); ++seen) {
      const auto& data = pushes[seen].data;
      if (data.response.empty()) continue;
      const std::string& who = data.response[0].playerId;
      // RunUntil calls this predicate after every task and the clock stands still in between, so
      // Now() is the time at which the push was sent.
      if (data.responseMessage == "user_turn") turnBegan[who] = scheduler.Now();
      const bool move = data.responseMessage == "play_chaal" || data.responseMessage == "pack" ||
                        data.responseMessage == "user_show" || data.responseMessage == "side_show" ||
                        data.responseMessage == "force_side_show";
      // Only a bot's move with a noted turn start is timed. Erasing the start afterwards means a
      // second push for the same turn is not measured again.
      if (move && who.rfind("bot", 0) == 0 && turnBegan.count(who)) {
        EXPECT_LT(scheduler.Now() - turnBegan[who], settings.turnTime) << who << " overran";
        turnBegan.erase(who);
        ++botMoves;
      }
    }
    return human->Named("game_finished").size() >= 5 && botMoves >= 5;
  });
  EXPECT_GE(human->Last("new_players_connected")->response.size(), 2u);
  int wins = 0;
  // Adds 1 for each win that went to someone other than the human.
  for (const auto& move : ledger.Moves()) wins += move.reason == "win" && move.id != "h1";
  EXPECT_GE(wins, 4) << "the human times out, so bots win the games";
}

TEST_F(TableHubTest, TheLastHumanLeavingClosesTheTableAndFreesTheBots) {
  Build(3);
  auto human = Play("h1");
  RunUntil([&] { return human->Last("user_turn").has_value(); });
  hub->OnEvent(human, "leave_table", "");
  // Stops as soon as the pots are empty or nothing is left to run; the extra second then lets
  // short timers finish before the seats are checked.
  RunUntil([&] { return scheduler.Idle() || hub->ChipsInPots() == 0; });
  scheduler.AdvanceBy(1s);
  EXPECT_TRUE(Conserved());
  EXPECT_EQ(hub->ChipsInPots(), 0);
  EXPECT_FALSE(hub->IsSeated("h1"));

  // A new human finds opponents only if the bots were released from the closed table, as the same
  // three are the only ones there are.
  auto next = Play("h2");
  RunUntil([&] { return next->Last("start_game").has_value(); });
  EXPECT_GE(next->Last("start_game")->response.size(), 2u) << "the bots came back";
}

TEST_F(TableHubTest, SwitchingTakesThePlayerToAnotherTable) {
  settings.botIds.clear();
  Build();
  auto a = Play("a");
  auto b = Play("b");
  const std::string before = hub->SeatOf("a")->tbid;
  ASSERT_EQ(hub->SeatOf("b")->tbid, before);
  hub->OnEvent(a, "switch_table", "");
  scheduler.RunReady();
  ASSERT_TRUE(hub->SeatOf("a"));
  EXPECT_NE(hub->SeatOf("a")->tbid, before);
  // One table info came with the first play and the second with the switch, both over the same
  // link.
  EXPECT_EQ(a->Named("get_table_info").size(), 2u);
  EXPECT_EQ(b->Last("leave_table")->response[0].playerId, "a");
}

TEST_F(TableHubTest, AReconnectedPlayerGetsHisTableBack) {
  settings.botIds.clear();
  Build();
  auto a = Play("a");
  // Losing the link does not give up the seat at once; the player stays seated for a grace period.
  hub->OnDisconnect(*a);
  scheduler.RunReady();
  EXPECT_TRUE(hub->IsSeated("a"));
  auto again = std::make_shared<RecordingLink>();
  hub->OnEvent(again, "play", Login(*hub->SeatOf("a"), "a"));
  scheduler.RunReady();
  EXPECT_TRUE(again->Last("new_players_connected"));
  // Twice the grace period passes, so a removal still pending from the disconnect would have fired
  // by now. Coming back must have called it off.
  scheduler.AdvanceBy(settings.disconnectGrace * 2);
  EXPECT_TRUE(hub->IsSeated("a"));
}

}  // namespace
}  // namespace kp::server
