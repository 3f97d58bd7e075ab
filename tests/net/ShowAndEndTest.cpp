// Shows and side shows, the end of a game, chat, gifts, emojis and the live dealer.

#include <algorithm>
#include <functional>

#include "backend/LoadingCanvas.h"
#include "bundle/BundleBytes.h"
#include "platform/bundle/BundleArchive.h"
#include "net/ChatGiftHandlers.h"
#include "net/NetFixture.h"
#include "net/SideShowStream.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/WebView.h"
#include "table/PlayerElements.h"
#include "format/NumberFormat.h"

namespace kp::test {
namespace {

// Plays pushes through the table handlers and compares seats, labels, sounds and moving elements
// at chosen moments of the animations. Setup connects, seats four players and drops what
// connecting emitted. A test then feeds a response with Apply, lets animation time pass with
// Advance, and reads the scene. Pushes name server seats while Seat() takes scene seats: with the
// local player at server seat 0, the scene seat is the server seat plus 2, modulo 5, so server
// seat 4 is scene seat 1 and server seat 2, left empty, is scene seat 4.
class TableTest : public NetFixture {
 protected:
  void SetUp() override {
    Connect();
    Table().tableType = "limit";
    // Me at server seat 0 (scene seat 2); server seats 1, 3, 4 are scene seats 3, 0, 1.
    SeatPlayers(0, {1, 3, 4}, R"("isActive":"true","isBlind":"false","turn":"0")");
    // Connecting emits the join, so the record is emptied here and a test that reads it sees what
    // came after setup.
    socket->emitted.clear();
  }
  // Steps whole frames, so it may end up to a frame late; animation checks therefore leave a
  // margin around their moments.
  void Advance(double seconds) {
    const double until = engine.Time() + seconds;
    // The 1e-9 keeps rounding in the summed frame times from costing an extra frame. kFrameLimit
    // ends the loop if engine time stops advancing, in which case the wait is cut short without an
    // error.
    for (int i = 0; i < kFrameLimit && engine.Time() < until - 1e-9; ++i) Frame();
  }
  // Searches the active scene anew at each call, so elements created or destroyed since the last
  // call are accounted for.
  std::size_t Tagged(std::string_view tag) {
    return scenes.ActiveScene()->Root().FindAllWithTag(tag).size();
  }
  // The rest is raw JSON members without braces or a leading comma, and nothing is escaped.
  // Player("p1", "1", "\"amount\":\"5\"") gives {"playerId":"p1","position":"1","amount":"5"};
  // with an empty rest the comma is left out too, which keeps the object valid.
  static std::string Player(std::string_view id, std::string_view position, std::string_view rest) {
    std::string e = "{\"playerId\":\"";
    e.append(id).append("\",\"position\":\"").append(position).append("\"");
    if (!rest.empty()) e.append(",").append(rest);
    return e + "}";
  }
  // Looks through the whole record since it was last cleared, whatever the order or number of
  // plays. A test that expects the same sound twice has to clear the record in between.
  bool Played(std::string_view sound) const {
    const auto& p = fakes->audio->played;
    return std::find(p.begin(), p.end(), sound) != p.end();
  }
};

struct OfferCase {
  // Becomes part of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* what;
  // The order counts: the offer depends on which player stands next to which in this list, with
  // the ends joined.
  std::vector<std::string> entries;
  bool showShown;
  // Compared while showShown is true; otherwise it is ignored and left empty.
  const char* label;
  bool forceShown;
};

class ShowOfferTest : public TableTest, public testing::WithParamInterface<OfferCase> {};

// The local player sits at server seat 0, so the seat after him is "1".
TEST_P(ShowOfferTest, TheShowButtonsFollowWhoIsSeenAndWhoPlays) {
  const OfferCase& c = GetParam();
  std::string text = R"({"status":"success","responseMessage":"active_users_on_table","response":[)";
  // The comma goes before each entry but the first, so one entry or none still gives valid JSON.
  for (std::size_t i = 0; i < c.entries.size(); ++i) text += (i ? "," : "") + c.entries[i];
  Apply(text + "]}");
  EXPECT_EQ(Table().showButton->Owner().ActiveSelf(), c.showShown);
  if (c.showShown) {
    EXPECT_EQ(Table().showButton->Owner().GetComponentInChildren<Label>(true)->text, c.label);
  }
  EXPECT_EQ(Table().forcesideshowButton->Owner().ActiveSelf(), c.forceShown);
  // The count comes from the list and not from the seats: four players are seated, yet a list of
  // two gives 2.
  EXPECT_EQ(net->activeUsers, static_cast<std::int64_t>(c.entries.size()));
}

// The push carries isBlind, the opposite of seen, and both flags travel as the strings "true" and
// "false" instead of JSON booleans.
std::string Entry(const char* id, const char* position, bool seen, bool active = true) {
  return std::string("{\"playerId\":\"") + id + "\",\"position\":\"" + position +
         "\",\"isBlind\":\"" + (seen ? "false" : "true") + "\",\"isActive\":\"" +
         (active ? "true" : "false") + "\"}";
}

// With two entries the label is "Show" even though both are blind. With three, the neighbour's
// cards matter: the last two cases differ in p4 alone, and his being seen or blind decides the
// offer, although p1 is seen in both. There p1 leads the list, so looking back from him wraps
// round to p4, the last entry.
INSTANTIATE_TEST_SUITE_P(
    Offer, ShowOfferTest,
    testing::Values(
        OfferCase{"two_players_show_whatever_the_blinds",
                  {Entry("me", "0", false), Entry("p1", "1", false)}, true, "Show", false},
        OfferCase{"all_seen_side_show",
                  {Entry("me", "0", true), Entry("p1", "1", true), Entry("p3", "3", true)}, true,
                  "S.Show", true},
        OfferCase{"only_me_seen_nothing",
                  {Entry("me", "0", true), Entry("p1", "1", false), Entry("p3", "3", false)},
                  false, "", false},
        OfferCase{"first_entry_looks_back_to_the_last",
                  {Entry("p1", "1", true), Entry("me", "0", true), Entry("p4", "4", false)},
                  false, "", false},
        OfferCase{"player_before_seen_through_the_wrap",
                  {Entry("p1", "1", true), Entry("me", "0", true), Entry("p4", "4", true)}, true,
                  "S.Show", true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TableTest, ASideShowStreamsFromAskerToAskedUntilTheNextTurn) {
  // The first entry asks and the second is asked. The name has two words so that the request text
  // below can show that just the first one is used.
  Apply(Response("side_show", {Player("p1", "1", R"("name":"Ravi Kumar","facebook":"1","tempname":"-1","amount":"100","totalAmount":"500")"),
                               Player("me", "0", "")}));
  EXPECT_TRUE(Played("side-show-request"));
  EXPECT_EQ(Table().acceptSideShowText->text, "Accept Sideshow Request From Ravi");
  EXPECT_TRUE(Table().isSideShowSliderOn);
  EXPECT_TRUE(Table().sideShowPanelGO->ActiveSelf());
  Advance(0.55);
  // A lower bound, because the exact number of particles after 0.55 s depends on how the frames
  // fall.
  EXPECT_GE(Tagged("SideShowTag"), 4u);
  // The next turn removes the particles still on their way as well, within one frame; a decline,
  // tested below, lets them finish.
  Apply(Response("user_turn", {Player("p3", "3", R"("chips":"100","amount":"100")")}));
  Frame();
  EXPECT_EQ(Tagged("SideShowTag"), 0u);
  EXPECT_FALSE(net->firstPos);
}

TEST_F(TableTest, ADeclineWithAnyStatusStopsTheStream) {
  Apply(Response("side_show", {Player("p1", "1", ""), Player("me", "0", "")}));
  // Sent with an error status on purpose: the decline has to take effect although its status is
  // not "success".
  Apply(Response("side_show_decline", {Player("p1", "1", "")}, "error"));
  EXPECT_TRUE(Played("side-show-decline"));
  EXPECT_FALSE(Table().isSideShowSliderOn);
  const std::size_t inFlight = Tagged("SideShowTag");
  Advance(0.3);
  EXPECT_LE(Tagged("SideShowTag"), inFlight);  // no new particles; those on the way go on
  // Long enough for the particles already under way to arrive and go.
  Advance(2.0);
  EXPECT_EQ(Tagged("SideShowTag"), 0u);
}

TEST_F(TableTest, OnlyTheTwoPlayersOfAnAcceptedSideShowSeeTheOthersCards) {
  const std::string cards = R"("cards":[{"rank":"ace","type":"heart"},{"rank":"king","type":"heart"},{"rank":"queen","type":"heart"}])";
  // Read from the third player's seat but also compared with the asker's, so it relies on both
  // seats showing the same picture before the push.
  const std::string before = Seat(0).localCardsImage[0]->sprite;
  Apply(Response("side_show_accept", {Player("p1", "1", cards), Player("me", "0", cards)}));
  EXPECT_NE(Seat(3).localCardsImage[0]->sprite, before);  // the asker, seen by me
  EXPECT_EQ(Seat(0).localCardsImage[0]->sprite, before);  // a third player
  EXPECT_TRUE(Seat(2).acceptSideShowGO->ActiveSelf());
}

TEST_F(TableTest, AForceSideShowTurnsTowardsTheForcedSeat) {
  struct Case {
    // Server seats, as in the push: the forcing player is the first entry and the forced one the
    // second.
    const char* forcing;
    const char* forced;
    // Three full turns (3 x 360 = 1080); the sign gives the direction, and mirror flips the effect
    // along x to match. From scene seat 3 to scene seat 1 both are negative, the other way round
    // both are positive.
    float rotation;
    float mirror;
  };
  // Server seat 1 is scene seat 3, server seat 4 scene seat 1.
  for (const Case c : {Case{"1", "4", -1080.f, -1.f}, Case{"4", "1", 1080.f, 1.f}}) {
    SCOPED_TRACE(c.forcing);
    Apply(Response("force_side_show", {Player("a", c.forcing, ""), Player("b", c.forced, "")}));
    EXPECT_FLOAT_EQ(net->fSSRotation, c.rotation);
    EXPECT_FLOAT_EQ(net->forcesideshowEffect->LocalScale().x, c.mirror);
    // Outlasts the 4 s pause of this kind, so the second case starts with the first effect over.
    Advance(4.1);
  }
  EXPECT_TRUE(Played("force-side-show-hit"));
}

// Members without braces, ready to be the rest of a Player entry. The first card is the ace of
// hearts, whose picture is named type first: "card:heart-ace".
constexpr const char* kHand =
    R"("cards":[{"rank":"ace","type":"heart"},{"rank":"king","type":"heart"},{"rank":"queen","type":"heart"}])";

// The turn about the vertical axis: 0 is face down and 180 face up. An untouched card reads
// exactly 0, which is why that value is compared without tolerance.
float TurnOf(const PlayerElements& seat, std::size_t card) {
  return seat.cardMainPanel[card]->LocalEulerAngles().y;
}

TEST_F(TableTest, AShowTurnsBothHandsWhenItsMarkArrives) {
  Apply(Response("user_show", {Player("me", "0", std::string(kHand) + R"(,"amount":"200","totalAmount":"900")"),
                               Player("p1", "1", kHand)}));
  // The mark starts at the boot amount of the player who shows, the first entry, then travels to
  // the other player's cards.
  ViewElement* mark = Table().userShowGO;
  EXPECT_TRUE(mark->ActiveSelf());
  EXPECT_EQ(mark->Position(), Seat(2).bootAmountTransform->Position());
  // Kept as scene seats: server seats 0 and 1 become 2 and 3.
  EXPECT_EQ(net->firPosInt, 2);
  EXPECT_EQ(net->secPosInt, 3);
  EXPECT_EQ(Seat(3).localCardsImage[0]->sprite, "card:heart-ace");
  EXPECT_EQ(TurnOf(Seat(3), 0), 0.f);  // faces set, still face down
  EXPECT_FALSE(Seat(2).isTimerRunning);
  EXPECT_TRUE(Table().chaalNONMenuGO->ActiveSelf());
  // The mark needs one second to reach the other hand; the cards turn after that and are compared
  // 2.05 s after the push.
  Advance(1.0);
  EXPECT_EQ(mark->Position(), Seat(3).cardsGO->Position());
  Advance(1.05);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(TurnOf(Seat(2), k), 180.f);
    EXPECT_FLOAT_EQ(TurnOf(Seat(3), k), 180.f);
    // Seat 0 takes no part in the show, so its cards must stay face down.
    EXPECT_EQ(TurnOf(Seat(0), k), 0.f);
  }
  // About 2.55 s after the push the mark has shrunk away; it is hidden by its scale, so the scale
  // is what is compared.
  Advance(0.5);
  EXPECT_EQ(mark->LocalScale().x, 0.f);
}

TEST_F(TableTest, TheWinningHandIsNamedOnTheWinnersSeatAndItsCardsPop) {
  // Taken before the push, since the handler stores the new chips in the seat at once but leaves
  // the label alone.
  const std::string shownChips = Seat(3).chipsText->text;
  Apply(Response("user_winner_card", {Player("p1", "1", R"("chips":"9000","msg":"Pure Sequence")")}));
  PlayerElements& winner = Seat(3);
  EXPECT_TRUE(winner.winnerTextGO->ActiveSelf());
  EXPECT_EQ(winner.winningCardText->text, "Pure Sequence");
  EXPECT_TRUE(winner.winGO->ActiveSelf());
  // The flag is already down again when the handler returns, so the pop is not started a second
  // time.
  EXPECT_FALSE(winner.playWinnerAnimation);
  EXPECT_EQ(winner.chips, "9000");
  EXPECT_EQ(winner.chipsText->text, shownChips);  // counted up later, by the pot's arrival
  // The cards pop one after another: after 0.5 s the first is near its full 1.5 while the third is
  // still growing, somewhere between 1 and 1.5.
  Advance(0.5);
  EXPECT_NEAR(winner.cardMainPanel[0]->LocalScale().x, 1.5f, 0.02f);
  EXPECT_GT(winner.cardMainPanel[2]->LocalScale().x, 1.f);
  EXPECT_LT(winner.cardMainPanel[2]->LocalScale().x, 1.5f);
  // After 1.3 s in total the cards must be back at exactly 1, or the next game would be dealt with
  // enlarged cards.
  Advance(0.8);
  for (ViewElement* card : winner.cardMainPanel) EXPECT_EQ(card->LocalScale().x, 1.f);
}

TEST_F(TableTest, AtThePotLimitEveryHandStillInTheGameTurnsUp) {
  // The message is passed apart from the entries, since it belongs to the whole push and not to
  // one player.
  Apply(Response("pot_limit_over", {Player("me", "0", kHand), Player("p1", "1", kHand)}, "success",
                 R"("popupMessageBody":"Pot limit reached")"));
  EXPECT_EQ(Table().tableMessageText->text, "Pot limit reached");
  EXPECT_TRUE(Table().chaalNONMenuGO->ActiveSelf());
  Advance(1.05);
  // The scene seats of server seats 0 and 1, the two players listed in the push.
  for (std::size_t seat : {2u, 3u}) {
    EXPECT_FLOAT_EQ(TurnOf(Seat(seat), 0), 180.f) << seat;
    EXPECT_FALSE(Seat(seat).isTimerRunning) << seat;
  }
  // This player sits at the table but is not among the entries, so his hand stays down.
  EXPECT_EQ(TurnOf(Seat(0), 0), 0.f);
}

TEST_F(TableTest, TheWinnerOfASideShowGlowsAndHisCardsPop) {
  // Both kinds must look the same on the winner's seat; the second round also shows that the first
  // left nothing behind.
  for (const char* kind : {"side_show_winner", "force_side_show_winner"}) {
    SCOPED_TRACE(kind);
    // Without this the second kind would pass on the sound the first one left in the record.
    fakes->audio->played.clear();
    Apply(Response(kind, {Player("p1", "1", "")}));
    EXPECT_TRUE(Played("side-show-winner"));
    EXPECT_TRUE(Seat(3).glowImageGO->ActiveSelf());
    EXPECT_FALSE(Seat(0).glowImageGO->ActiveSelf());
    // The pop starts with a delay: the scale is still 1 right after the push, above 1 at 0.75 s,
    // and back at 1 with the glow gone by 3.15 s.
    EXPECT_EQ(Seat(3).cardMainPanel[0]->LocalScale().x, 1.f);
    Advance(0.75);
    EXPECT_GT(Seat(3).cardMainPanel[0]->LocalScale().x, 1.f);
    Advance(2.4);
    EXPECT_FALSE(Seat(3).glowImageGO->ActiveSelf());
    EXPECT_EQ(Seat(3).cardMainPanel[0]->LocalScale().x, 1.f);
  }
  EXPECT_TRUE(Logged("Force Winner"));
}

TEST_F(TableTest, APotSharedByTwoWinnersFliesHalfToEach) {
  struct Case {
    const char* pot;
    const char* share;
  };
  // The share is a whole number and the remainder is dropped: 1000 / 2 = 500, and 1001 / 2 is 500
  // as well.
  for (const Case c : {Case{"1000", "500"}, Case{"1001", "500"}}) {
    SCOPED_TRACE(c.pot);
    const std::string rest = std::string(R"("chips":"6000","totalAmount":")") + c.pot + "\"";
    Apply(Response("user_winner", {Player("p1", "1", rest), Player("p3", "3", rest)}));
    // One flying copy of the pot for each winner, found by tag because the handler creates them
    // while it runs.
    std::vector<ViewElement*> copies = scenes.ActiveScene()->Root().FindAllWithTag("TAmount");
    ASSERT_EQ(copies.size(), 2u);
    for (ViewElement* copy : copies)
      EXPECT_EQ(copy->GetComponentInChildren<Label>(true)->text, c.share);
    // The pot itself is hidden while its copies fly, or the amount would be on the table twice.
    EXPECT_FALSE(Table().totalAmountOnTableGO->ActiveSelf());
    // Covers both the flight and the counting up of the winner's label, so the label can be
    // compared with its final value.
    Advance(4.5);
    EXPECT_EQ(Tagged("TAmount"), 0u);
    EXPECT_EQ(Seat(3).chipsText->text, NumberFormat::FormatNumber(6000));
  }
  EXPECT_TRUE(Played("player-winner-other"));
}

// The winner's label counts up from what it showed to his new chips, unless either is 0 (a
// label that showed nothing, or an entry without chips): then it keeps what it showed.
TEST_F(TableTest, AWinnersChipsCountUpOnlyFromAndToChipsHeHad) {
  struct Case {
    const char* shown;  // chips on the label before the win
    const char* won;    // the entry's rest
    std::int64_t after;
  };
  for (const Case c : {Case{"5000", R"("chips":"6000","totalAmount":"1000")", 6000},
                       Case{"0", R"("chips":"6000","totalAmount":"1000")", 0},
                       Case{"5000", R"("totalAmount":"1000")", 5000}}) {
    SCOPED_TRACE(std::string(c.shown) + " then " + c.won);
    // The stored chips and the label are set together so that both tell the same sum before the
    // win, whichever of them the count starts from.
    Seat(3).previousChips = c.shown;
    Seat(3).chipsText->text = NumberFormat::FormatNumber(std::stoll(c.shown));
    Apply(Response("user_winner", {Player("p1", "1", c.won)}));
    // The count starts when the share lands, so the wait has two parts: the flight of about 2 s,
    // then the counting. With 5000 shown and 6000 won the label ends at 6000; with either side
    // missing it stays at 0 or 5000.
    Advance(2.1);  // the share has arrived
    Advance(2.0);
    EXPECT_EQ(Seat(3).chipsText->text, NumberFormat::FormatNumber(c.after));
  }
}

TEST_F(TableTest, TheEndOfAGameTellsWhatComesNext) {
  struct Case {
    std::vector<std::string> entries;
    const char* message;
  };
  // The number of entries decides: two players can start another game, while one alone has to wait
  // for company.
  const Case cases[] = {
      {{Player("me", "0", ""), Player("p1", "1", "")}, "Next Game Starts Shortly..."},
      {{Player("me", "0", "")}, "Waiting for other players..."},
  };
  for (const Case& c : cases) {
    std::string text = R"({"status":"success","responseMessage":"game_finished","response":[)";
    for (std::size_t i = 0; i < c.entries.size(); ++i) text += (i ? "," : "") + c.entries[i];
    Apply(text + "]}");
    EXPECT_EQ(Table().messageText->text, c.message);
    // The local player's panel comes back while his cards go, so the seat is ready for the next
    // deal.
    EXPECT_TRUE(Seat(2).playerPanelGO->ActiveSelf());
    EXPECT_FALSE(Seat(2).cardsGO->ActiveSelf());
  }
}

// The texts the handlers write, in each language: the Hindi ones exactly as the Hindi fonts
// store them.
TEST_F(TableTest, HandlersWriteTheirTextsInTheChosenLanguage) {
  const auto finished = [&](std::vector<std::string> entries) {
    std::string text = R"({"status":"success","responseMessage":"game_finished","response":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    Apply(text + "]}");
  };
  const auto active = [&](std::vector<std::string> entries) {
    std::string text = R"({"status":"success","responseMessage":"active_users_on_table","response":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    Apply(text + "]}");
  };
  // Looks the label up at each call, since it is found through the button's owner and not kept by
  // the table.
  const auto showLabel = [&] {
    return Table().showButton->Owner().GetComponentInChildren<Label>(true);
  };
  struct Case {
    const char* what;
    // Functions rather than values, so that the push happens, and the label is looked up, at the
    // moment the loop needs it.
    std::function<void()> run;
    std::function<Label*()> label;
    const char* hindi;
    const char* english;
  };
  const Case cases[] = {
      {"the end after a pack",
       [&] {
         // Set inside the action because it has to hold for each language. The next case does not
         // clear it and yet expects the usual text, so the end of a game must take the flag down
         // again.
         net->isPack = true;
         finished({Player("me", "0", ""), Player("p1", "1", "")});
       },
       [&] { return Table().messageText; }, "Agla gem xuä haene tk pit=a kre -",
       "Wait until the next game starts..."},
      {"the end, players left", [&] { finished({Player("me", "0", ""), Player("p1", "1", "")}); },
       [&] { return Table().messageText; }, "Agla gem jLdI xuä hoga -",
       "Next Game Starts Shortly..."},
      {"the end, alone", [&] { finished({Player("me", "0", "")}); },
       [&] { return Table().messageText; }, "ANy i%la@I ke Aane tk p{it+aa kre'",
       "Waiting for other players..."},
      {"a newcomer waits alone",
       [&] {
         Apply(Response("new_players_connected",
                        {Player("p2", "2", R"("sittingTable":"true","isActive":"false")")}));
       },
       [&] { return Table().messageText; }, "ANy i%la@I ke Aane tk p{it+aa kre'",
       "Waiting for other players..."},
      {"a newcomer waits with others",
       [&] {
         // The second entry makes the difference to the case before: with somebody else in the
         // list the table announces a game instead of waiting.
         Apply(Response("new_players_connected",
                        {Player("p2", "2", R"("sittingTable":"true","isActive":"false")"),
                         Player("p1", "1", "")}));
       },
       [&] { return Table().messageText; }, "Agla gem jLdI xuä hoga -", "Game starting shortly..."},
      {"the local player looks",
       [&] {
         Apply(Response("view_cards", {R"({"position":"0","amount":"200","chips":"5000"})"}));
       },
       [&] { return Table().chaalButtonText; }, "cal", "Chaal"},
      {"a side show is offered",
       [&] { active({Entry("me", "0", true), Entry("p1", "1", true), Entry("p3", "3", true)}); },
       showLabel, "saš@ xae", "S.Show"},
      {"a show is offered", [&] { active({Entry("me", "0", true), Entry("p1", "1", true)}); },
       showLabel, "xae", "Show"},
  };
  for (const Case& c : cases) {
    // 0 stands for English and 1 for Hindi; the choice is stored before the push because the
    // handlers read it while they write.
    for (const int language : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (language ? " in Hindi" : " in English"));
      store.SetInt("Language", language);
      // Several cases write to the same label, so an old text is overwritten first; otherwise a
      // handler that wrote nothing could pass on what the last case left.
      if (Label* label = c.label()) label->text = "before";
      c.run();
      Label* label = c.label();
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text, language ? c.hindi : c.english);
    }
  }
}

TEST_F(TableTest, TheOLCWinShowsWhoWonHowMuch) {
  Apply(Response("OLC_winning_amount", {Player("me", "0", R"("amount":"25000","name":"Zed")")}));
  // The local player is addressed directly, so the name in his entry goes unused; another winner
  // is called by the first word of his name.
  EXPECT_EQ(Table().tableMessageText->text, "You've won " + NumberFormat::FormatNumber(25000));
  Apply(Response("OLC_winning_amount",
                 {Player("p1", "1", R"("amount":"1500","name":"Asha Rao","facebook":"true","tempname":"-1")")}));
  EXPECT_EQ(Table().tableMessageText->text, "Asha won " + NumberFormat::FormatNumber(1500));
}

TEST_F(TableTest, AChatLineFromTheLocalPlayerClosesHisChatWindow) {
  Table().OpenChatCanvas();
  Table().chatInputField->SetText("hello");
  Animator* chat = Table().chatCanvas->GetComponent<Animator>();
  // A line from somebody else must leave the open window and the half-written text alone.
  Apply(Response("send_message", {Player("p1", "1", R"("messages":"hi all")")}));
  EXPECT_EQ(Seat(3).chatText->text, "hi all");
  EXPECT_TRUE(Seat(3).chatHeadPanel->ActiveSelf());
  EXPECT_TRUE(chat->GetBool("isopen"));
  EXPECT_EQ(Table().chatInputField->Text(), "hello");
  // His own line coming back from the server is what closes the window and empties the field.
  Apply(Response("send_message", {Player("me", "0", R"("messages":"hello")")}));
  EXPECT_FALSE(chat->GetBool("isopen"));
  EXPECT_EQ(Table().chatInputField->Text(), "");
}

TEST_F(TableTest, AGiftOutsideTheListEndsAfterTheReceiverIsMarked) {
  Apply(Response("send_items", {R"({"type":"nonlocal","firstPerson":"p1","secondPerson":"me","itemNumber":"9999"})"}));
  // The handler ends early on the item number, after it has already hidden the receiver's gift
  // button. The button must still come back, here within 5.1 s, so its return cannot depend on the
  // handler finishing.
  EXPECT_FALSE(handled.back().completed);
  EXPECT_FALSE(Seat(2).giftButton->ActiveSelf());
  Advance(5.1);
  EXPECT_TRUE(Seat(2).giftButton->ActiveSelf());
  Apply(Response("get_table_info", {}, "error"));  // the queue goes on
}

TEST_F(TableTest, AGiftFliesToTheReceiverAndLeavesItsAnimationThere) {
  // p3 sits at server seat 3, which is scene seat 0, where the gift has to land.
  Apply(Response("send_items", {R"({"type":"nonlocal","firstPerson":"p1","secondPerson":"p3","itemNumber":"0"})"}));
  ASSERT_TRUE(handled.back().completed);
  EXPECT_EQ(Tagged("items_emojis"), 1u);
  Advance(1.4);
  std::vector<ViewElement*> shown = scenes.ActiveScene()->Root().FindAllWithTag("items_emojis");
  // The flying gift and the animation it leaves behind share a tag; a count of one shows that the
  // first is gone once the second is there.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->Position(), Seat(0).Owner().Position());
  // The animation removes itself; 5.9 s after the push nothing with the tag is left.
  Advance(4.5);
  EXPECT_EQ(Tagged("items_emojis"), 0u);
}

TEST_F(TableTest, EmojisComeOnlyFromMarkedBundlesWithPlainNames) {
  // This name is marked as downloaded, so the mark cannot be what stops it and the name check has
  // to. The other name is plain but has no mark. Each thus fails a different condition.
  store.SetInt("../../secret", 1);
  for (const char* name : {"never_downloaded", "../../secret"}) {
    Apply(Response("send_items", {std::string(R"({"type":"local","firstPerson":"p1","secondPerson":"me","itemNumber":")") + name + "\"}"}));
  }
  // The refusal has to come before a request is made, not after the answer.
  EXPECT_TRUE(http.requests.empty());
  for (std::string_view bad : {"", "..", "a/b", "a\\b", "x..y", "c:evil"})
    EXPECT_FALSE(AssetBundle::IsSafeName(bad)) << bad;
  EXPECT_TRUE(AssetBundle::IsSafeName("emoji_smile"));
}

// An empty seat has no position and no player: an entry lacking them must not land there.
TEST_F(TableTest, AnEntryWithoutPositionOrPlayerReachesNoEmptySeat) {
  // Scene seat 4 belongs to server seat 2, which setup leaves free.
  PlayerElements& empty = Seat(4);
  ASSERT_TRUE(empty.position.empty());
  Apply(Response("pack", {R"({"chips":"100"})"}));
  Apply(Response("play_chaal", {R"({"amount":"100","chips":"100"})"}));
  Apply(Response("send_message", {R"({"messages":"boo"})"}));
  EXPECT_FALSE(empty.packGO->ActiveSelf());
  EXPECT_FALSE(empty.turnAmountGo->ActiveSelf());
  EXPECT_FALSE(empty.chatHeadPanel->ActiveSelf());
  EXPECT_TRUE(empty.chips.empty());
  // The incomplete entries are passed over quietly: the handlers run to their end instead of
  // failing halfway.
  for (const Handled& h : handled) EXPECT_TRUE(h.completed) << h.kind;
}

TEST_F(TableTest, AMarkedEmojiGrowsOnTheSendersSeatEachTimeItIsSent) {
  // The bundle's name is itself the key of the mark; without it the push would not lead to a
  // request.
  store.SetInt("emoji_smile", 1);
  const std::string gift =
      R"({"type":"local","firstPerson":"p1","secondPerson":"me","itemNumber":"emoji_smile"})";
  Apply(Response("send_items", {gift}));
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, url->BundleFolderURL() + "emoji_smile");
  // The bundle holds a picture of the same name, which is what the handler looks for once the
  // download is in.
  http.Succeed(http.requests[0].id,
               BundleArchive::Pack("emoji_smile", {{"emoji_smile", test::PngHeader(96, 96)}}));
  Frame();
  EXPECT_TRUE(Logged("Download Started"));
  EXPECT_TRUE(Logged("Download Finished"));
  EXPECT_TRUE(Logged("Download Name emoji_smile"));
  std::vector<ViewElement*> shown = scenes.ActiveScene()->Root().FindAllWithTag("items_emojis");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->Position(), Seat(3).Owner().Position());
  const Image* face = shown[0]->GetComponent<Image>();
  ASSERT_TRUE(face && face->picture);
  EXPECT_EQ(face->picture->name, "emoji_smile.png");  // the bundle's picture, not a stand-in
  // It starts at nothing and has grown to full size 0.3 s later.
  EXPECT_EQ(shown[0]->LocalScale().x, 0.f);
  Advance(0.3);
  EXPECT_EQ(shown[0]->LocalScale().x, 1.f);

  Apply(Response("send_items", {gift}));  // the second comes from the cache
  Frame();
  EXPECT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(Tagged("items_emojis"), 2u);
  // The two were sent a little over 0.3 s apart, so steps of 0.2 s catch them leaving one at a
  // time.
  Advance(6.0);
  EXPECT_EQ(Tagged("items_emojis"), 2u);
  Advance(0.2);  // the first is 6.4 s old and gone; the second follows a few frames later
  EXPECT_EQ(Tagged("items_emojis"), 1u);
  Advance(0.2);
  EXPECT_EQ(Tagged("items_emojis"), 0u);
}

TEST_F(TableTest, TheLiveDealerSitsAtTheTopCentreAndNeverLoadsOtherSchemes) {
  // Round numbers make the centring easy to follow: with a width of 600 the left edge is (2000 -
  // 600) / 2 = 700.
  net->screenSize = {2000.f, 1000.f};
  net->OpenLiveUrl();
  http.Succeed(http.requests[0].id,
               Encrypt(R"({"status":"success","response":{"url":"http://live.test/a"}})"));
  Frame();
  // The log holds the decrypted answer, while the reply itself travels encrypted.
  EXPECT_TRUE(Logged(R"(OpenLiveUrl {"status":"success","response":{"url":"http://live.test/a"}})"));
  ASSERT_FALSE(fakes->webViews.empty());
  const WebFrame frame = fakes->webViews.back()->frame;
  EXPECT_EQ(frame.left, 700);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.width, 600);
  EXPECT_EQ(frame.height, 370);
  EXPECT_TRUE(fakes->webViews.back()->IsShown());

  // Hidden again so that the checks in the loop can tell whether one of these addresses would open
  // it.
  fakes->webViews.back()->Hide();
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.test"}) {
    SCOPED_TRACE(address);
    net->OpenLiveUrl();
    http.Succeed(http.requests.back().id,
                 Encrypt(std::string(R"({"status":"success","response":{"url":")") + address + "\"}}"));
    Frame();
    EXPECT_FALSE(fakes->webViews.back()->IsShown());
  }
  net->OpenLiveUrl();
  // A failed request ends in a toast; the view is not touched.
  http.Fail(http.requests.back().id, "no route");
  Frame();
  ASSERT_FALSE(fakes->toast->shown.empty());
  EXPECT_EQ(fakes->toast->shown.back().message, "Oh Snap! Something went wrong :(");
  EXPECT_EQ(fakes->toast->shown.back().durationCode, 3);
}

TEST_F(TableTest, TheLiveDealerOpensOnlyAnAddressTheServerGives) {
  net->OpenLiveUrl();
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, url->CALLAPI("getYoutubeUrl"));
  http.Succeed(http.requests[0].id, Encrypt(R"({"status":"success","response":{"url":""}})"));
  Frame();
  ASSERT_EQ(fakes->alert->dialogs.size(), 1u);
  EXPECT_EQ(fakes->alert->dialogs[0].message, "No Live dealer available :(");

  net->OpenLiveUrl();
  // The second opening makes a request of its own, so the earlier answer is not reused.
  http.Succeed(http.requests[1].id,
               Encrypt(R"({"status":"success","response":{"url":"https://live.test/stream"}})"));
  Frame();
  ASSERT_FALSE(fakes->webViews.empty());
  EXPECT_TRUE(fakes->webViews.back()->IsShown());
}

}  // namespace
}  // namespace kp::test
