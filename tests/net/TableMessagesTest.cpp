// What the table tells the local player in words and numbers: the status line under the pot
// through the pushes of a game, and the amount the Chaal button shows against what it bets.

#include <string>
#include <vector>

#include "net/NetFixture.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"

namespace kp::test {
namespace {

// One row of the table. Pushes are sent only for the non-empty lists, in the order others then
// dealt, so expected is the text left by the last push that was sent.
struct StatusCase {
  const char* what;
  std::vector<int> others;          // server seats of the other players; the local one is 0
  std::vector<std::string> dealt;   // positions the start_game push deals in; empty: none sent
  const char* expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Without it a failure would print the row as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }

class StatusLineTest : public NetFixture, public testing::WithParamInterface<StatusCase> {
 protected:
  void SetUp() override { Connect(); }
};

TEST_P(StatusLineTest, SaysWhatIsTrueForTheLocalPlayerAfterEachPush) {
  const StatusCase& c = GetParam();
  // The local player first sits alone, so the row with both lists empty checks the text of this
  // state.
  SeatPlayers(0, {}, "");
  if (!c.others.empty()) {
    // The others arrive in a push of their own, as players joining the table do.
    std::vector<std::string> entries;
    for (int p : c.others)
      entries.push_back(R"({"playerId":"p)" + std::to_string(p) + R"(","position":")" +
                        std::to_string(p) +
                        R"(","chips":"5000","sittingTable":"true","isActive":"false","name":"P","facebook":"0","tempname":"-1"})");
    std::string text = R"({"status":"success","responseMessage":"new_players_connected","response":[)";
    // The push lists the local player again, and puts it first so that each other entry can simply
    // be prefixed with a comma: {1, 4} gives me, p1, p4.
    text += R"({"playerId":"me","position":"0","chips":"5000","sittingTable":"true","isActive":"false","name":"Me","facebook":"0","tempname":"-1"})";
    for (const std::string& e : entries) text += "," + e;
    Apply(text + "]}");
  }
  if (!c.dealt.empty()) {
    std::string text = R"({"status":"success","responseMessage":"start_game","response":[)";
    // The parentheses turn the right side into a std::string before the comma is joined to it; two
    // plain character pointers could not be added.
    for (std::size_t i = 0; i < c.dealt.size(); ++i)
      text += (i ? "," : "") + (R"({"position":")" + c.dealt[i] + R"(","isActive":"true"})");
    Apply(text + "]}");
  }
  EXPECT_EQ(Table().messageText->text, c.expected);
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores. In the last row seats 1 and 4 are dealt in but seat 0 is not, which alone
// separates it from dealt_in.
INSTANTIATE_TEST_SUITE_P(
    Pushes, StatusLineTest,
    testing::Values(
        StatusCase{"alone", {}, {}, "Waiting for other players..."},
        StatusCase{"others_seated_before_the_game", {1, 4}, {}, "Game starting shortly..."},
        StatusCase{"dealt_in", {1, 4}, {"0", "1", "4"}, ""},
        StatusCase{"sitting_the_game_out", {1, 4}, {"1", "4"}, "Wait until the next game starts..."}),
    [](const auto& info) { return std::string(info.param.what); });

class BetAmountTest : public NetFixture {
 protected:
  void SetUp() override {
    Connect();
    Table().tableType = "nolimit";
    SeatPlayers(0, {1, 4}, R"("isActive":"true","isBlind":"true","turn":"0","blind":"0")");
  }
  // Pushes a turn for server seat 0. The amount is pasted between JSON quotes, so it must be plain
  // digits; calling this again starts the next turn.
  void MyTurn(const char* amount) {
    Apply(Response("user_turn", {std::string(R"({"position":"0","chips":"100000","amount":")") +
                                 amount + R"(","forcesideshow":"0"})"}));
  }
  std::string OnButton() const { return view.tableElements->chaalAmountText->text; }
  std::string Middle() const { return view.tableElements->amountText->text; }
  // Searches from the newest event back, so after a second bet it answers the second one. It gives
  // "none" when no bet was sent, which fails the comparison with a readable value.
  std::string SentMultiplier() {
    for (auto it = socket->emitted.rbegin(); it != socket->emitted.rend(); ++it)
      if (it->event == "play_chaal") return Decrypted(*it);
    return "none";
  }
};

TEST_F(BetAmountTest, ButtonAndMiddleNumberShowWhatAPressBetsThroughRaisesAndTurns) {
  MyTurn("100");
  struct Step {
    const char* what;
    // A pointer to the member that holds the button, looked up on the table when the step runs;
    // null means look without pressing.
    kp::Button* TableElements::*press;
    const char* shows;
  };
  // The steps build on each other and can't be reordered: + doubles 100 to 200 and then 400, and -
  // halves it back to 200.
  const std::vector<Step> steps = {
      {"the turn's stake", nullptr, "100"},
      {"after +", &TableElements::increaseButton, "200"},
      {"after + again", &TableElements::increaseButton, "400"},
      {"after -", &TableElements::decreaseButton, "200"},
  };
  for (const Step& s : steps) {
    if (s.press) (Table().*s.press)->Click();
    EXPECT_EQ(OnButton(), s.shows) << s.what;
    EXPECT_EQ(Middle(), s.shows) << s.what;
  }
  Table().chaalButton->Click();
  // The bet goes out as a multiple of the stake, not as an amount: 200 shown over a stake of 100
  // is 2.
  EXPECT_EQ(SentMultiplier(), R"({"multiplier":"2"})") << "the 200 both numbers showed";

  MyTurn("100");
  EXPECT_EQ(OnButton(), "100") << "nothing left over from the last turn";
  EXPECT_EQ(Middle(), "100");
  Table().chaalButton->Click();
  EXPECT_EQ(SentMultiplier(), R"({"multiplier":"1"})");
}

struct ResultCase {
  const char* what;
  bool dealtIn;
  bool packed;
  const char* winner;  // server seat of the winner
  const char* expected;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.what; }

class ResultTest : public NetFixture, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultTest, EndOfTheGameIsSpelledOutForTheLocalPlayer) {
  const ResultCase& c = GetParam();
  Connect();
  SeatPlayers(0, {1, 4}, R"("isActive":"true","isBlind":"true","turn":"0","blind":"0")");
  // When the local player is left out, seat 4 takes the place in the list, so two players are
  // still dealt in.
  Apply(Response("start_game", {c.dealtIn ? R"({"position":"0","isActive":"true"})"
                                          : R"({"position":"4","isActive":"true"})",
                                R"({"position":"1","isActive":"true"})"}));
  if (c.packed) Apply(Response("pack", {R"({"position":"0"})"}));
  // Only totalAmount shows up in the expected text, as 12,100; the chips figure of 17100 does not.
  Apply(Response("user_winner", {std::string(R"({"position":")") + c.winner +
                                 R"(","totalAmount":"12100","chips":"17100"})"}));
  EXPECT_EQ(Table().tableMessageText->text, c.expected);
}

// In the packed row seat 1 wins just as in the lost row, yet the text stays "Packed": the earlier
// pack decides over the result.
INSTANTIATE_TEST_SUITE_P(
    Games, ResultTest,
    testing::Values(ResultCase{"won", true, false, "0", "You won 12,100"},
                    ResultCase{"lost", true, false, "1", "You lost"},
                    ResultCase{"packed", true, true, "1", "Packed"},
                    ResultCase{"sat_out", false, false, "1", ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BetAmountTest, SeenHandIsNamedOnTheOwnSeatUntilTheGameEnds) {
  Apply(Response("start_game", {R"({"position":"0","isActive":"true"})",
                                R"({"position":"1","isActive":"true"})"}));
  // The two literals join into a single list entry. Two jacks and a two make the pair; the own
  // seat, server seat 0, is read through Seat(2).
  Apply(Response("view_cards", {R"({"position":"0","cards":[{"rank":"jack","type":"club"},)"
                                R"({"rank":"jack","type":"heart"},{"rank":"two","type":"spade"}]})"}));
  EXPECT_EQ(Seat(2).handNameText->text, "Pair");
  Apply(Response("game_finished", {R"({"position":"0"})", R"({"position":"1"})"}));
  EXPECT_EQ(Seat(2).handNameText->text, "");
}

}  // namespace
}  // namespace kp::test
