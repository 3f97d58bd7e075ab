// The table connection: address, join, queue, gate, pacing, background rule and the pushes that
// would have jammed the gate.

#include "net/NetFixture.h"
#include "net/ResponseKinds.h"

namespace kp::test {
namespace {

using namespace std::chrono_literals;

// Drives the table's queue from the socket side and measures when each push is handled. Setup
// leaves the socket unconnected, so a test that needs the connection calls Connect itself. Pushes
// go in through Push or, raw, through the socket; Frame or UntilHandled then moves time on, and
// the handled records tell the kind, frame, time and whether the handler ran to its end.
class TableConnectionTest : public NetFixture {};

// What a reconnect sends is in RejoinTest.
TEST_F(TableConnectionTest, JoinsAtTheFirstConnectedFrame) {
  EXPECT_EQ(socket->url, "wss://127.0.0.1:9000/socket.io/?EIO=4&transport=websocket");
  EXPECT_TRUE(Logged("URL : wss://127.0.0.1:9000/socket.io/?EIO=4&transport=websocket"));
  // Frames without a connection must not send the join, or it would be lost.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(socket->emitted.empty());
  EXPECT_FALSE(gm->isSocketConnectedToServer);

  Connect();
  EXPECT_TRUE(gm->isSocketConnectedToServer);
  ASSERT_EQ(EmittedEvents(), std::vector<std::string>{"play"});
  // The join is encrypted as a whole, so the event's content is compared after decryption.
  EXPECT_EQ(Decrypted(socket->emitted[0]),
            R"({"tbid":"t1","playerId":"me","type":"limit","tblBootedAmount":"100"})");
  // Further connected frames must not repeat the join: it belongs to the connection, not to the
  // frame.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(EmittedEvents(), std::vector<std::string>{"play"});
}

TEST_F(TableConnectionTest, TheTableOpensWithAnOpenGateAHiddenLiveViewAndNoForceEffect) {
  EXPECT_TRUE(net->canReadResponses);
  // While this is false the pauses between pushes apply.
  EXPECT_FALSE(net->isNotDelay);
  EXPECT_TRUE(net->networkResponses.empty());
  // The effect is hidden by a scale of zero, not by being inactive.
  EXPECT_EQ(net->forcesideshowEffect->LocalScale().x, 0.f);
  ASSERT_FALSE(fakes->webViews.empty());
  EXPECT_FALSE(fakes->webViews.back()->IsShown());
}

TEST_F(TableConnectionTest, PushesOfOneFrameAreHandledInLaterFramesInArrivalOrder) {
  // The error status lets these pushes do without entries, and the queue times them like
  // successful ones.
  Push(Response("get_table_info", {}, "error"));
  Push(Response("user_turn", {}, "error"));
  Push(Response("pack", {}, "error"));
  UntilHandled(3);
  ASSERT_EQ(handled.size(), 3u);
  EXPECT_EQ(handled[0].kind, "get_table_info");
  EXPECT_EQ(handled[1].kind, "user_turn");
  EXPECT_EQ(handled[2].kind, "pack");
  // Strictly later: even a kind without a pause gives up the rest of its frame.
  EXPECT_LT(handled[0].frame, handled[1].frame);
  EXPECT_LT(handled[1].frame, handled[2].frame);
}

// After each kind, the next push waits for that kind's pause: never less, and at most the two
// frames a zero wait takes (the wait ends in the next frame, the loop runs in the one after).
// The pauses are the table's pacing as the players know it, written out here on purpose.
TEST_F(TableConnectionTest, EveryKindPausesTheQueueForItsDelay) {
  struct Case {
    const char* kind;
    double delay;
  };
  const Case cases[] = {
      {"get_table_info", 0},   {"new_players_connected", 0}, {"start_game", 3},
      {"send_message", 0},     {"user_turn", 0},             {"play_chaal", 1},
      {"view_cards", 0},       {"view_cards_var", 0},        {"side_show", 2},
      {"side_show_accept", 0}, {"side_show_winner", 2},      {"side_show_decline", 0},
      {"force_side_show", 4},  {"force_side_show_winner", 2}, {"pack", 0},
      {"pot_limit_over", 2},   {"send_items", 0},            {"select_variations", 0},
      {"set_variations", 0},   {"user_show", 2},             {"user_winner_card", 2},
      {"user_winner", 2},      {"OLC_winning_amount", 2},    {"game_finished", 5},
      {"outoff_chips", 0},     {"leave_table", 0},           {"active_users_on_table", 0},
  };
  // Fails as soon as a kind is added to the table without a pause in the list above.
  EXPECT_EQ(std::size(cases), kResponseKinds.size()) << "a kind without its pause here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::size_t before = handled.size();
    Push(Response(c.kind, {}, "error"));
    // The follower has no pause of its own, so it measures the kind before it without delaying the
    // next case.
    Push(Response("get_table_info", {}, "error"));
    UntilHandled(before + 2);
    ASSERT_EQ(handled[before].kind, c.kind);
    const double waited = handled[before + 1].time - handled[before].time;
    EXPECT_GE(waited, c.delay - 1e-6);
    // Two frames at 60 per second plus half a frame for rounding, about 0.042 s. For "start_game"
    // the next push must therefore come between 3 and 3.042 s later.
    EXPECT_LE(waited, c.delay + 2.5 / 60.0);
  }
}

TEST_F(TableConnectionTest, WithoutDelayLongPausesShrinkToOneResponsePerFrame) {
  net->isNotDelay = true;
  // With their pauses the first two would hold the queue for 3 + 5 = 8 s. Here the third must
  // follow within 4.5 frames, 0.075 s: two frames for each of the two gaps and half a frame of
  // tolerance.
  for (const char* kind : {"start_game", "game_finished", "get_table_info"})
    Push(Response(kind, {}, "error"));
  UntilHandled(3);
  EXPECT_LE(handled[2].time - handled[0].time, 4.5 / 60.0);
  EXPECT_LT(handled[0].frame, handled[1].frame);
  EXPECT_LT(handled[1].frame, handled[2].frame);
}

TEST_F(TableConnectionTest, PushesWaitInTheQueueWhileInTheBackground) {
  net->OnApplicationPause(true);
  Push(Response("get_table_info", {}, "error"));
  Push(Response("pack", {}, "error"));
  // Frames still run in this state, so it is the background rule that holds the queue and not a
  // stopped clock.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(net->networkResponses.size(), 2u);
  // The stay is measured on the wall clock, not in frames. Three seconds lie below the ten-second
  // limit, so the connection remains and the waiting pushes are handled in order.
  wallClock += 3s;
  net->OnApplicationPause(false);
  UntilHandled(2);
  EXPECT_EQ(handled[0].kind, "get_table_info");
  EXPECT_EQ(handled[1].kind, "pack");
  EXPECT_EQ(socket->closeCalls, 0);
}

TEST_F(TableConnectionTest, OnlyAStayOfMoreThanTenSecondsClosesTheConnection) {
  struct Case {
    std::chrono::milliseconds stay;
    bool closes;
  };
  // The limit itself still counts as short: exactly 10 s keeps the connection, one millisecond
  // more closes it.
  for (const Case c : {Case{10s, false}, Case{10001ms, true}, Case{11s, true}}) {
    SCOPED_TRACE(c.stay.count());
    // Connects again in each round, since the round before may have closed the connection.
    Connect();
    const int closesBefore = socket->closeCalls;
    // The gate is shut by hand to see what the return does to it: a long stay opens it along with
    // the close, a short one leaves it as it was.
    net->canReadResponses = false;
    net->OnApplicationPause(true);
    wallClock += c.stay;
    net->OnApplicationPause(false);
    EXPECT_EQ(socket->closeCalls - closesBefore, c.closes ? 1 : 0);
    EXPECT_EQ(gm->isSocketConnectedToServer, !c.closes);
    EXPECT_EQ(net->canReadResponses, c.closes);
    // Undoes the short case's shut gate, which would otherwise stop the queue for the push after
    // the loop.
    net->canReadResponses = true;
  }
  const std::size_t before = handled.size();
  Push(Response("get_table_info", {}, "error"));
  UntilHandled(before + 1);
}

TEST_F(TableConnectionTest, ThePlatformsPauseAndResumeReachTheTable) {
  Connect();
  // Goes through the engine instead of calling the table directly, so the wiring between the two
  // is tested as well.
  engine.SetApplicationPaused(true);
  Push(Response("get_table_info", {}, "error"));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(handled.empty());
  wallClock += 11s;
  engine.SetApplicationPaused(false);
  // The close happens during the resume call itself, before another frame runs.
  EXPECT_EQ(socket->closeCalls, 1);
  EXPECT_FALSE(gm->isSocketConnectedToServer);
  // The push that came in during the pause outlives the close and is handled afterwards.
  UntilHandled(1);
  EXPECT_EQ(handled[0].kind, "get_table_info");
}

TEST_F(TableConnectionTest, AnErrorStatusChangesNothingButPauses) {
  Push(Response("get_table_info", {R"({"type":"nolimit","chaalAmountLimit":"9000"})"}, "error"));
  UntilHandled(1);
  EXPECT_NE(Table().tableType, "nolimit");
  EXPECT_EQ(Table().maxChaalLimit, 0);
  // An error status is a normal end for the handler, not a failure.
  EXPECT_TRUE(handled[0].completed);
}

// Each of these once left the gate shut for good; the next push must now follow in the very
// next frame (or, after a failing handler, when that handler's pause ends).
TEST_F(TableConnectionTest, APushThatCannotBeAppliedNeverJamsTheQueue) {
  struct Case {
    const char* what;
    std::string argument;
    // Tells whether a handled record is to be expected: a push dropped while it is being unpacked,
    // or for its unknown kind, leaves none.
    bool reachesHandler;
  };
  const Case cases[] = {
      {"not Base64", R"({"data":"@@not base64@@"})", false},
      {"not JSON inside", "{\"data\":\"" + Encrypt("not json") + "\"}", false},
      {"no data member", R"({"other":1})", false},
      {"unknown kind", "{\"data\":\"" + Encrypt(Response("dance", {})) + "\"}", false},
      {"malformed number",
       "{\"data\":\"" + Encrypt(Response("get_table_info", {R"({"chaalAmountLimit":"12.5"})"})) +
           "\"}",
       true},
      {"entry missing", "{\"data\":\"" + Encrypt(Response("get_table_info", {})) + "\"}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = handled.size();
    // Goes straight to the socket, because Push would wrap the text properly and the damage would
    // be lost.
    socket->Push("tableResponse", c.argument);
    Push(Response("pack", {}, "error"));
    // A push that reached its handler adds a record before that of "pack"; a dropped one does not,
    // so one record is enough.
    UntilHandled(before + (c.reachesHandler ? 2 : 1));
    const Handled& next = handled.back();
    EXPECT_EQ(next.kind, "pack");
    if (c.reachesHandler) {
      EXPECT_FALSE(handled[before].completed);
    }
    EXPECT_TRUE(net->networkResponses.empty());
  }
}

TEST_F(TableConnectionTest, UndecryptablePushIsFollowedInTheNextFrame) {
  socket->Push("tableResponse", R"({"data":"AAAA"})");
  Push(Response("pack", {}, "error"));
  // The first frame takes the bad push off the queue and drops it; the second handles "pack".
  Frame();
  EXPECT_TRUE(handled.empty());
  Frame();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].frame, engine.FrameCount());
}

// A push that never reaches a handler opens the gate at once, so the next one is handled in the
// frame after it; a handler that fails keeps the pause of its kind, no longer and no shorter.
TEST_F(TableConnectionTest, TheNextPushFollowsAFailedOneAfterThePauseOfItsKind) {
  struct Case {
    const char* what;
    std::string argument;
    double pause;  // -1: dropped before any handler, so no pause at all
  };
  // Encrypts the text and puts it in the "data" member, so the damage lies inside a proper
  // envelope.
  auto wrapped = [this](const std::string& json) {
    return "{\"data\":\"" + Encrypt(json) + "\"}";
  };
  const Case cases[] = {
      {"not Base64", R"({"data":"@@"})", -1},
      {"not JSON inside", wrapped("[1,"), -1},
      {"unknown kind", wrapped(Response("dance", {})), -1},
      {"bad stake in a bet", wrapped(Response("play_chaal", {R"({"position":"0","chips":"1e3"})"})), 1},
      {"bad chips at the end", wrapped(Response("game_finished", {R"({"position":"0","chips":"x"})"})), 5},
      {"bad gift number", wrapped(Response("send_items", {R"({"type":"nonlocal","itemNumber":"-"})"})), 0},
  };
  // The local player needs a seat, so that entries for position 0 find one and the handler gets as
  // far as the bad number.
  SeatPlayers(0, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (!net->canReadResponses) Frame();
    const std::size_t before = handled.size();
    // Taken before the pushes, so the frames can be counted from here: a dropped push uses up the
    // first, and "pack" is handled in the second. A failing handler runs in the first.
    const std::uint64_t pushedAfter = engine.FrameCount();
    socket->Push("tableResponse", c.argument);
    Push(Response("pack", {}, "error"));
    UntilHandled(before + (c.pause < 0 ? 1 : 2));
    const Handled& next = handled.back();
    ASSERT_EQ(next.kind, "pack");
    if (c.pause < 0) {
      EXPECT_EQ(next.frame, pushedAfter + 2);
      continue;
    }
    const Handled& failed = handled[before];
    EXPECT_FALSE(failed.completed);
    // For the bad stake the pause is 1 s, so "pack" must follow between 1 and about 1.042 s after
    // the failure.
    EXPECT_GE(next.time - failed.time, c.pause - 1e-6);
    EXPECT_LE(next.time - failed.time, c.pause + 2.5 / 60.0);
    EXPECT_EQ(failed.frame, pushedAfter + 1);
  }
}

// Whatever the entries hold, a push ends its own handling at worst: the table goes on and so
// does the queue. Leaving kinds are played by another player, since the local player's would
// close the scene.
TEST_F(TableConnectionTest, EveryKindSurvivesEntriesThatMakeNoSense) {
  Connect();
  SeatPlayers(0, {1}, R"("isActive":"true","isBlind":"false","turn":"0")");
  // Values of the wrong form for nearly each member: letters, signs without digits, fractions,
  // exponents, a leading space, a number too long for 64 bits, and a hand of one card instead of
  // three.
  const std::string garbage =
      R"("chips":"x","amount":"1.5","totalAmount":"-","preAmount":"","timer":"z","sstimer":"?","ssmaxTimer":"","blind":"b","forcesideshow":"f","forceDeduct":"d","maxTimer":"m","isBlind":"maybe","isActive":"2","sittingTable":"yes","itemNumber":"-1","type":"nonlocal","sideShow":"2","turn":"1","force":"1","chaalAmountLimit":"1e9","tableAmountLimit":"9999999999999999999999","bootedAmountChips":" 5","var_type":"AK47","msg":"","cards":[{"rank":"ace","type":"heart"}])";
  for (const ResponseKind& kind : kResponseKinds) {
    const bool leaves = kind.responseMessage == "leave_table" || kind.responseMessage == "outoff_chips";
    const std::string me = leaves ? "p1" : "me";
    const std::vector<std::string> bodies = {
        "",
        "{}",
        R"({"playerId":")" + me + R"(","position":"0",)" + garbage + "}",
        R"({"playerId":"p1","position":"1",)" + garbage + R"(},{"playerId":"p9","position":"7","cards":[]})",
        R"({"position":"3","playerId":"","firstPerson":"","secondPerson":"p1","itemNumber":"0"})",
    };
    for (const std::string& body : bodies) {
      SCOPED_TRACE(std::string(kind.responseMessage) + " [" + body + "]");
      const std::size_t before = handled.size();
      Apply(Response(kind.responseMessage, {body}));
      // Gives work the handler started a few frames to run, so trouble that shows up later is
      // caught with the body that caused it.
      for (int i = 0; i < 10; ++i) Frame();
      ASSERT_EQ(scenes.ActiveName(), "TableScene");
      // Handled only once the gate has opened again, so it proves that the queue goes on after the
      // pause of this kind.
      Apply(Response("get_table_info", {}, "error"));
      ASSERT_EQ(handled.back().kind, "get_table_info");
      ASSERT_GE(handled.size(), before + 2);
    }
  }
}

}  // namespace
}  // namespace kp::test
