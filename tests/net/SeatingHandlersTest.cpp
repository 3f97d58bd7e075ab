// Table info, seating and leaving: seat rotation, the player list, the table kinds, leaving.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "net/NetFixture.h"
#include "net/SeatRotation.h"
#include "net/SeatingHandlers.h"
#include "backend/LoadingCanvas.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/FakeServices.h"

namespace kp::test {
namespace {

// The expected seat is (server - local + 2) mod 5: the local player lands on seat 2 and the others
// keep their cyclic order. With local 3, server seat 1 gives 0 and server seat 0 wraps from -1 to
// 4.
TEST(SeatRotation, PutsTheLocalPlayerOnSeatTwoAndKeepsTheOrder) {
  // Rows are the local player's server seat, columns the server seat being converted.
  const char* expected[5][5] = {
      {"2", "3", "4", "0", "1"}, {"1", "2", "3", "4", "0"}, {"0", "1", "2", "3", "4"},
      {"4", "0", "1", "2", "3"}, {"3", "4", "0", "1", "2"},
  };
  for (int local = 0; local < 5; ++local)
    for (int server = 0; server < 5; ++server)
      EXPECT_EQ(ConvertPlayersPosition(std::to_string(server), local), expected[local][server])
          << "local " << local << ", server " << server;
}

// Pins the two fallbacks. A position that is not exactly one of the texts "0" to "4" gives "2", so
// "01" is not read as 1. A local seat outside 0 to 4 gives "0" whatever the position is, and it
// wins when both are out of range, as in the last case.
TEST(SeatRotation, TextsOutsideTheFiveSeats) {
  struct Case {
    std::string_view position;
    std::int64_t local;
    std::string_view seat;
  };
  for (const Case c : {Case{"5", 2, "2"}, Case{"", 2, "2"}, Case{"01", 2, "2"}, Case{"-1", 0, "2"},
                       Case{"3", 5, "0"}, Case{"3", -1, "0"}, Case{"x", 7, "0"}})
    EXPECT_EQ(ConvertPlayersPosition(c.position, c.local), c.seat)
        << c.position << " with local " << c.local;
}

class SeatingTest : public NetFixture {
 protected:
  // A file that cannot be opened yields an empty string here rather than an error, so a wrong
  // KP_FIXTURES_DIR shows up only later, when the text is pushed.
  static std::string FixtureText() {
    std::ifstream in(std::string(KP_FIXTURES_DIR) + "/new_players_connected.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SeatingTest, TheFullTableSeatsEveryPlayerAroundTheLocalOne) {
  // Replaces the fixture's default "me" and must come before the push, because the handler picks
  // out the local player by this id.
  gm->localPlayerID = "pl001074";  // server seat 2, so every seat keeps its number
  // Put up first so that the IsShown check at the end proves that seating the players took the
  // canvas down.
  gm->loadingCanvas->LoadingState(true, false);
  Table().tableType = "limit";
  Apply(FixtureText());
  ASSERT_TRUE(handled[0].completed);
  const char* ids[5] = {"pl001000", "pl001037", "pl001074", "pl001111", "pl001148"};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Seat(i).playerID, ids[i]);
    EXPECT_TRUE(Seat(i).playerPanelGO->ActiveSelf());
    EXPECT_EQ(Seat(i).isLocalPlayer, i == 2);
    EXPECT_TRUE(Seat(i).cardsGO->ActiveSelf());
  }
  // The amount is cut, not rounded: 223665 / 100000 is 2.23665, which rounding would show as
  // 2.24L.
  EXPECT_EQ(Seat(1).chipsText->text, "2.23L");  // 223665
  EXPECT_TRUE(Seat(1).isTimerRunning);
  EXPECT_FLOAT_EQ(Seat(1).timer, 3.25f);
  EXPECT_FALSE(Seat(3).isTimerRunning);
  // 90 frames of 1/60 s are 1.5 s, time for the card turn to finish before the angles are read.
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_FLOAT_EQ(Seat(2).cardMainPanel[1]->LocalEulerAngles().y, 180.f) << "seen: turned up";
  EXPECT_FLOAT_EQ(Seat(3).cardMainPanel[1]->LocalEulerAngles().y, 0.f) << "blind: left down";
  EXPECT_EQ(gm->localPlayerPosition, 2);
  // One more than the server seat: 2 gives 3.
  EXPECT_EQ(gm->tempLocalPlayerPosition, 3);
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  const auto& played = fakes->audio->played;
  EXPECT_NE(std::find(played.begin(), played.end(), "new-player-joined"), played.end());
}

// With the local player at server seat 3, p1 goes from 1 to 0 and p4 from 4 to 3. Seats 1 and 4
// stand for server seats 2 and 0, which nobody takes, so their panels must stay hidden.
TEST_F(SeatingTest, ServerSeatsTurnRoundTheLocalPlayer) {
  SeatPlayers(3, {1, 4});
  EXPECT_EQ(Seat(2).playerID, "me");
  EXPECT_EQ(Seat(0).playerID, "p1");
  EXPECT_EQ(Seat(3).playerID, "p4");
  for (std::size_t empty : {1u, 4u}) EXPECT_FALSE(Seat(empty).playerPanelGO->ActiveSelf());
  EXPECT_EQ(Table().messageText->text, "Game starting shortly...");
}

// p1 at server seat 1 with local seat 0 is on view seat 3. The second list gives him the turn and
// 5 seconds, but his seat is already taken, so no timer starts. A seat filled for the first time
// does start one, as the full-table test shows.
TEST_F(SeatingTest, APlayerAlreadySeatedKeepsHisTimerWhenListedAgain) {
  SeatPlayers(0, {1}, R"("isActive":"true","turn":"0","isBlind":"true","blind":"0")");
  ASSERT_FALSE(Seat(3).isTimerRunning);
  Apply(Response("new_players_connected",
                 {R"({"playerId":"p1","position":"1","sittingTable":"true","isActive":"true","turn":"1","timer":"5"})"}));
  EXPECT_FALSE(Seat(3).isTimerRunning);
}

// The list alone must restore the side show: "sideShow" is 1 on the player who asked and 2 on the
// one asked, here the local player, who therefore gets the accept panel.
TEST_F(SeatingTest, ASideShowUnderWayIsTakenUpWhenTheTableIsJoined) {
  Connect();
  Apply(Response("new_players_connected",
                 {R"({"playerId":"me","position":"0","sittingTable":"true","isActive":"true","isBlind":"false","turn":"0","sideShow":"2","sstimer":"3.5","ssmaxTimer":"10","force":"0"})",
                  R"({"playerId":"p1","position":"1","sittingTable":"true","isActive":"true","isBlind":"false","turn":"0","sideShow":"1","name":"Ravi Kumar","facebook":"1","tempname":"-1","force":"1"})"}));
  TableElements& te = Table();
  EXPECT_TRUE(te.isSideShowSliderOn);
  EXPECT_FLOAT_EQ(te.sideShowSlider->MaxValue(), 10.f);
  // The push is handled inside a stepped frame, so the slider may already have moved; 0.05 allows
  // for about three frames of 1/60 s.
  EXPECT_NEAR(te.sideShowSlider->Value(), 3.5f, 0.05f);
  EXPECT_TRUE(te.sideShowPanelGO->ActiveSelf());
  // Only the first word of "Ravi Kumar" is used.
  EXPECT_EQ(te.acceptSideShowText->text, "Accept Sideshow Request From Ravi");
  EXPECT_EQ(net->firstPos.Get(), &Seat(3).Owner());
  EXPECT_EQ(net->secPos.Get(), Seat(2).cardsGO);
  // The force mark is shown and hidden through its scale, 1 or 0, so reading its active state
  // would not tell whether it is visible.
  EXPECT_EQ(Seat(3).forceSSGO->LocalScale().x, 1.f);
  EXPECT_EQ(Seat(2).forceSSGO->LocalScale().x, 0.f);
  // Gives the side show's tagged objects a third of a second to appear in the scene.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(scenes.ActiveScene()->Root().FindAllWithTag("SideShowTag").empty());
}

// Only a seat taken now resumes turn and cards; what the list says of the force mark applies
// to every seat it names.
TEST_F(SeatingTest, ASeatAlreadyTakenTakesItsForceMarkFromTheList) {
  SeatPlayers(0, {1}, R"("isActive":"true","turn":"0","isBlind":"true","blind":"0","force":"0")");
  ASSERT_EQ(Seat(3).forceSSGO->LocalScale().x, 0.f);
  Apply(Response("new_players_connected",
                 {R"({"playerId":"p1","position":"1","sittingTable":"true","isActive":"true","turn":"1","force":"1"})"}));
  EXPECT_EQ(Seat(3).forceSSGO->LocalScale().x, 1.f);
  EXPECT_FALSE(Seat(3).isTimerRunning);
}

// An unknown type such as "royal" must leave both text and font alone. In language 0 the font is
// never touched. In language 1 the font follows the text: AK47 stays in Latin letters and so takes
// defaultenglishFont, while the other known names take the Hindi font.
TEST_F(SeatingTest, VariationNamesInBothLanguages) {
  struct Case {
    int language;
    const char* varType;
    const char* text;
    const char* font;
  };
  gm->defaultenglishFont = "latin-plain";
  const Case cases[] = {
      {0, "muflis", "Muflis", "start"},         {0, "LowJoker", "Lowest Joker", "start"},
      {0, "HighJoker", "Highest Joker", "start"}, {0, "AK47", "AK47", "start"},
      {0, "royal", "unchanged", "start"},         {1, "muflis", "mufils", "hindi-plain"},
      {1, "LowJoker", "^ae$a jaekr", "hindi-plain"}, {1, "HighJoker", "b@a jaekr", "hindi-plain"},
      {1, "AK47", "AK47", "latin-plain"},           {1, "royal", "unchanged", "start"},
  };
  Label& label = *Table().variationTableCodeText;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.varType) + " in language " + std::to_string(c.language));
    store.SetInt("Language", c.language);
    // Both fields are reset for each case, otherwise a value left by the previous one could pass
    // for a fresh write.
    label.text = "unchanged";
    label.font = "start";
    SetVariationText(*gm, &label, c.varType);
    EXPECT_EQ(label.text, c.text);
    EXPECT_EQ(label.font, c.font);
  }
}

// The pushes carry no chaalAmountLimit, so the "1K" set beforehand survives unless the kind itself
// writes "No Limit". All cases run on one table: OLC after private also proves that a hidden
// switch button is shown again.
TEST_F(SeatingTest, TheTableKindDecidesTheSwitchAndLiveButtons) {
  struct Case {
    const char* type;
    bool switchShown, liveShown;
    const char* chaalText;
  };
  const Case cases[] = {
      {"limit", true, false, "1K"},          {"nolimit", true, false, "No Limit"},
      {"variation_limit", true, false, "1K"}, {"variation_nolimit", true, false, "No Limit"},
      {"private", false, false, "1K"},       {"OLC", true, true, "1K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Table().maxChaalText->text = "1K";
    Apply(Response("get_table_info", {std::string(R"({"type":")") + c.type +
                                          R"(","bootedAmountChips":"100","var_type":"AK47"})"}));
    EXPECT_EQ(Table().tableType, c.type);
    EXPECT_EQ(Table().switchButton->Owner().ActiveSelf(), c.switchShown);
    EXPECT_EQ(net->liveButton->ActiveSelf(), c.liveShown);
    EXPECT_EQ(Table().maxChaalText->text, c.chaalText);
  }
  EXPECT_EQ(Table().variationTableCodeText->text, "AK47");
  EXPECT_TRUE(Table().variationTableCodeGO->ActiveSelf());
}

TEST_F(SeatingTest, TableInfoFillsLimitsPotAndPrivateCode) {
  // A reference to the fake's own event list, so events logged later appear in it. The exact
  // comparison below also proves that seating the players logs nothing.
  const auto& events = ReadyAnalytics();
  SeatPlayers(0, {1});
  Apply(Response("get_table_info",
                 {R"({"type":"private","bootedAmountChips":"500","chaalAmountLimit":"64000","tableAmountLimit":"512000","private_table_code":"AB12","totalAmount":"1500"})"}));
  EXPECT_EQ(Table().maxChaalLimit, 64000);
  EXPECT_EQ(Table().maxTableLimit, 512000);
  EXPECT_EQ(Table().privateTableCodeText->text, "AB12");
  EXPECT_TRUE(Table().privateTableCodeGO->ActiveSelf());
  EXPECT_EQ(store.GetString("PreviousBootAmount"), "500");
  EXPECT_TRUE(Table().totalAmountOnTableGO->ActiveSelf());
  EXPECT_EQ(Table().bootAmountText->text, "500");
  EXPECT_EQ(events, (std::vector<FakeAnalytics::Event>{{"Table : private - Boot Amount : 500", "", ""}}));
  // Every bet reports the table once more, marked as a chaal's.
  Apply(Response("play_chaal", {R"({"position":"1","chips":"4000","amount":"500"})"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "C Table : private - Boot Amount : 500");
}

// An empty chaalAmountLimit counts as none given; a real number replaces the text even on a
// nolimit table.
TEST_F(SeatingTest, NoLimitKeepsItsTextUntilALimitIsGiven) {
  Apply(Response("get_table_info", {R"({"type":"nolimit","chaalAmountLimit":""})"}));
  EXPECT_EQ(Table().maxChaalText->text, "No Limit");
  EXPECT_EQ(Table().maxChaalText_Info->text, "No Limit");
  Apply(Response("get_table_info", {R"({"type":"nolimit","chaalAmountLimit":"2000"})"}));
  EXPECT_NE(Table().maxChaalText->text, "No Limit");
}

// p1 is on view seat 3 and p3 on view seat 0, since (3 - 0 + 2) mod 5 is 0.
TEST_F(SeatingTest, AnotherPlayerLeavingFreesOnlyHisSeat) {
  SeatPlayers(0, {1, 3});
  Apply(Response("leave_table", {R"({"playerId":"p1","position":"1"})"}));
  EXPECT_FALSE(Seat(3).playerPanelGO->ActiveSelf());
  EXPECT_TRUE(Seat(0).playerPanelGO->ActiveSelf());
  EXPECT_TRUE(Seat(2).playerPanelGO->ActiveSelf());
  EXPECT_EQ(scenes.ActiveName(), "TableScene");
}

// With isSwitchingTable set, the local player's own leave_table clears the seats instead of ending
// the scene. The flag is used up by that one leave, so a later one would count as a real
// departure.
TEST_F(SeatingTest, SwitchingTablesEmptiesTheSeatsAndKeepsTheScene) {
  SeatPlayers(0, {1, 3});
  gm->isSwitchingTable = true;
  Apply(Response("leave_table", {R"({"playerId":"me","position":"0"})"}));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(Seat(i).playerPanelGO->ActiveSelf());
  EXPECT_FALSE(gm->isSwitchingTable);
  EXPECT_FALSE(Table().switchButton->interactable);
  // A scene change may only take effect on a later frame, so one is stepped before the name is
  // checked.
  Frame();
  EXPECT_EQ(scenes.ActiveName(), "TableScene");
}

struct LeaveCase {
  const char* what;
  // Spliced in right after the playerId value, so a non-empty text must begin with a comma.
  std::string extra;  // of entry 0
  std::string title;
  const char* scene;
  bool bootedOut;
};

class LeavingTest : public NetFixture, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTest, TheLocalPlayerLeavesForTheRightScene) {
  const LeaveCase& c = GetParam();
  // Connected first, so that the later check for a closed connection means something.
  Connect();
  Push(Response("leave_table", {R"({"playerId":"me")" + c.extra + "}"}, "success",
                R"("popupMessageTitle":")" + c.title + R"(","popupMessageBody":"Too slow")"));
  // Leaving replaces the scene, so from here on only gm and scenes are read, not the table's view
  // or network manager.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(scenes.ActiveName(), c.scene);
  EXPECT_FALSE(gm->isSocketConnectedToServer);
  EXPECT_EQ(gm->isBootedOut, c.bootedOut);
  // The kept title is "Booted Out" although the server sent "Booted Out!", so it is not a plain
  // copy. An ordinary leave keeps neither title nor body, even though every case sends "Too slow".
  EXPECT_EQ(gm->bootedOutTitle, c.bootedOut ? "Booted Out" : "");
  EXPECT_EQ(gm->bootedOutBody, c.bootedOut ? "Too slow" : "");
}

// MMmode 1 leads to the loading scene; 0 behaves as if the field were absent.
INSTANTIATE_TEST_SUITE_P(
    Leave, LeavingTest,
    testing::Values(LeaveCase{"menu", "", "", "MainMenuScene", false},
                    LeaveCase{"loading", R"(,"MMmode":1)", "", "LoadingScene", false},
                    LeaveCase{"mode zero", R"(,"MMmode":0)", "", "MainMenuScene", false},
                    LeaveCase{"booted", "", "Booted Out!", "MainMenuScene", true}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "mode zero"
      // becomes "mode_zero".
      std::string n = info.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// Another player's id must change nothing; the local player's follows the same MMmode rule as
// leave_table.
TEST_F(SeatingTest, RunningOutOfChipsLeavesOnlyForTheLocalPlayer) {
  Apply(Response("outoff_chips", {R"({"playerId":"p9"})"}));
  Frame();
  EXPECT_EQ(scenes.ActiveName(), "TableScene");
  Push(Response("outoff_chips", {R"({"playerId":"me","MMmode":1})"}));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(scenes.ActiveName(), "LoadingScene");
}

}  // namespace
}  // namespace kp::test
