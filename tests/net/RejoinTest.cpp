// A table connection that drops and comes back: the server knows the new session from no
// player, so the client must announce itself again, and must not sit at a table that no longer
// seats it.

#include "net/NetFixture.h"

namespace kp::test {
namespace {

class RejoinTest : public NetFixture {
 protected:
  void DropAndReconnect() {
    socket->SetTransportConnected(false);
    Frame();
    ASSERT_FALSE(gm->isSocketConnectedToServer);
    Connect();
    ASSERT_TRUE(gm->isSocketConnectedToServer);
  }
  void FramesUntilSceneIsNot(std::string_view scene) {
    for (int i = 0; i < kFrameLimit && scenes.ActiveName() == scene; ++i) Frame();
  }
};

constexpr const char* kJoin = R"({"tbid":"t1","playerId":"me","type":"limit","tblBootedAmount":"100"})";

TEST_F(RejoinTest, TheTableComesBackAsTheServerHasItAfterTheConnectionDropsMidGame) {
  Connect();
  SeatPlayers(0, {1, 3}, R"("isActive":"true","turn":"0","isBlind":"true","blind":"0")");
  ASSERT_TRUE(Seat(3).playerPanelGO->ActiveSelf());
  ASSERT_FALSE(Seat(3).isTimerRunning);

  // Received before the loss: the first pauses the queue, so the second is still waiting then.
  const std::size_t before = handled.size();
  Push(Response("start_game", {}, "error"));
  Push(Response("user_turn", {}, "error"));
  UntilHandled(before + 1);
  ASSERT_EQ(net->networkResponses.size(), 1u);

  DropAndReconnect();
  ASSERT_EQ(EmittedEvents(), (std::vector<std::string>{"play", "play"}));
  EXPECT_EQ(Decrypted(socket->emitted[1]), kJoin);

  // The server's answer to "play": p3 left while we were away, unheard, and it is p1's turn.
  Push(Response("get_table_info", {R"({"type":"limit","bootedAmountChips":"100"})"}));
  Push(Response("new_players_connected",
                {R"({"playerId":"me","position":"0","sittingTable":"true","isActive":"true","isBlind":"true","blind":"0","turn":"0"})",
                 R"({"playerId":"p1","position":"1","sittingTable":"true","isActive":"true","isBlind":"true","blind":"0","turn":"1","timer":"2"})",
                 R"({"playerId":"p4","position":"4","sittingTable":"true","isActive":"false"})"}));
  UntilHandled(before + 4);
  std::vector<std::string> kinds;
  for (std::size_t i = before; i < handled.size(); ++i) kinds.push_back(handled[i].kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"start_game", "user_turn", "get_table_info",
                                             "new_players_connected"}));

  EXPECT_EQ(scenes.ActiveName(), "TableScene");
  EXPECT_EQ(Seat(2).playerID, "me");
  EXPECT_TRUE(Seat(2).isLocalPlayer);
  EXPECT_TRUE(Seat(2).playerPanelGO->ActiveSelf());
  EXPECT_TRUE(Seat(2).cardsGO->ActiveSelf());
  EXPECT_TRUE(Seat(3).isTimerRunning) << "p1's seat kept its picture from before the loss";
  EXPECT_FLOAT_EQ(Seat(3).timer, 2.f);
  EXPECT_FALSE(Seat(0).playerPanelGO->ActiveSelf()) << "p3 still shown after he left";
  EXPECT_EQ(Seat(1).playerID, "p4");
  EXPECT_TRUE(Seat(1).playerPanelGO->ActiveSelf());

  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(EmittedEvents(), (std::vector<std::string>{"play", "play"}));
}

TEST_F(RejoinTest, EveryReconnectAnnouncesThePlayerOnce) {
  Connect();
  ASSERT_EQ(EmittedEvents(), std::vector<std::string>{"play"});
  SeatPlayers(0, {1});
  for (int drops = 1; drops <= 3; ++drops) {
    DropAndReconnect();
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(socket->emitted.size(), static_cast<std::size_t>(drops + 1));
    EXPECT_EQ(socket->emitted.back().event, "play");
    EXPECT_EQ(Decrypted(socket->emitted.back()), kJoin);
  }
}

// The answer to "play" is a player list; a refused one means the server seats us no more and
// will send this table nothing: the table ends as a leave does, with the server's reason kept.
// Any other refusal, or one that answers no "play" of ours, leaves the table as it is.
TEST_F(RejoinTest, OnlyARefusedJoinEndsTheTable) {
  struct Case {
    const char* what;
    bool seatedFirst;
    bool reconnect;
    std::vector<std::string> pushes;
    bool ends;
  };
  const std::string refusedJoin =
      Response("new_players_connected", {}, "error", R"("popupMessageBody":"Table not found")");
  const std::string seated = Response(
      "new_players_connected",
      {R"({"playerId":"me","position":"0","sittingTable":"true","isActive":"false"})"});
  const std::string refusedMove =
      Response("play_chaal", {}, "error", R"("popupMessageBody":"Not at a table")");
  const Case cases[] = {
      {"first join refused", false, false, {refusedJoin}, true},
      {"rejoin refused", true, true, {refusedJoin}, true},
      {"a move sent while away refused, then seated", true, true, {refusedMove, seated}, false},
      {"seated, then a list refused that answers nothing", true, false, {refusedJoin}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenes.LoadImmediately("TableScene");
    handled.clear();
    gm->isBootedOut = false;
    gm->bootedOutBody.clear();
    Connect();
    if (c.seatedFirst) SeatPlayers(0, {1});
    if (c.reconnect) DropAndReconnect();
    for (const std::string& push : c.pushes) Apply(push);
    FramesUntilSceneIsNot("TableScene");
    if (!c.ends) {
      EXPECT_EQ(scenes.ActiveName(), "TableScene");
      EXPECT_TRUE(gm->isSocketConnectedToServer);
      EXPECT_FALSE(gm->isBootedOut);
      continue;
    }
    EXPECT_EQ(scenes.ActiveName(), "MainMenuScene");
    EXPECT_FALSE(gm->isSocketConnectedToServer);
    EXPECT_TRUE(gm->isBootedOut);
    EXPECT_EQ(gm->bootedOutTitle, "Booted Out");
    EXPECT_EQ(gm->bootedOutBody, "Table not found");
  }
}

}  // namespace
}  // namespace kp::test
