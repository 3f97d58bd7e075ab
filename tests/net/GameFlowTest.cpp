// The deal, turns, bets, packing, looking at the cards and the variation choice; and the moves
// the local player sends.

#include <algorithm>

#include "backend/LoadingCanvas.h"
#include "net/NetFixture.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "table/GetButtonList.h"

namespace kp::test {
namespace {

// Plays a hand of cards from both ends: server messages are applied to a connected table and the
// seats, buttons, sounds and timers are checked, or a player action is called and the events on
// the fake socket are read. Seats have two numberings, the server's position and the place in the
// scene, and the local player sits at scene seat 2. Setup connects and then empties the list of
// sent events, so a test sees just its own. Players have to be seated before a message names their
// position. Animations run on engine time, so their checks advance frames to just before or after
// a due moment.
class GameFlowTest : public NetFixture {
 protected:
  void SetUp() override {
    Connect();
    socket->emitted.clear();
    Table().tableType = "limit";
  }
  // Stops at the first frame that reaches the target, within a tolerance for rounding. It may land
  // slightly late, so the times checked below keep a small margin from the moments they test.
  void Advance(double seconds) {
    const double until = engine.Time() + seconds;
    for (int i = 0; i < kFrameLimit && engine.Time() < until - 1e-9; ++i) Frame();
  }
  // Me at server seat 0 (scene seat 2), others at server seats 1 and 4 (scene seats 3 and 1).
  void SeatThree() {
    // With the local player at server seat 0, the scene seat is (server seat + 2) modulo 5: 0
    // gives 2, 1 gives 3, and 4 gives 6, which wraps to 1.
    SeatPlayers(0, {1, 4}, R"("isActive":"true","isBlind":"true","turn":"0","blind":"0")");
  }
};

TEST_F(GameFlowTest, CardsOfTheThirdPlayerAreDealtAfterTheTwoBefore) {
  SeatThree();
  // The order of the entries is the order of the deal, so server seat 4 waits for the two before
  // it.
  Push(Response("start_game", {R"({"position":"0"})", R"({"position":"1"})",
                               R"({"position":"4"})"}));
  Frame();
  ViewElement* first = Seat(1).cardMainPanel[0];  // server seat 4 is the third entry, k = 2
  ViewElement* third = Seat(1).cardMainPanel[2];
  const Vec3 deck = Table().cardDistributePos->Position();
  // At 0.28 s the third player's first card, due to leave at 0.3 s, must still lie on the deck at
  // scale zero.
  Advance(0.28);
  EXPECT_EQ(first->Position(), deck);
  EXPECT_EQ(first->LocalScale().x, 0.f);
  Advance(0.55);  // 0.83 s: card 1 (0.3 + 0.5) has arrived, card 3 (0.8 + 0.5) is still on its way
  EXPECT_EQ(first->Position(), Seat(1).cardMainPanel_1_FirstPos->Position());
  EXPECT_EQ(first->LocalScale().x, 1.f);
  EXPECT_EQ(first->LocalEulerAngles().z, 0.f);
  EXPECT_NE(third->Position(), Seat(1).cardMainPanel_3_FirstPos->Position());
  // Brings the clock to 1.33 s, past the arrival of card 3 at 0.8 + 0.5 = 1.3 s.
  Advance(0.5);
  EXPECT_EQ(third->Position(), Seat(1).cardMainPanel_3_FirstPos->Position());
  const auto& played = fakes->audio->played;
  // Three cards for each of three players make nine sounds, one per card.
  EXPECT_EQ(std::count(played.begin(), played.end(), "card-distribution"), 9);
  EXPECT_TRUE(Table().isGamePlaying);
}

// One move chosen before the turn, with the chips and the stake the turn brings, and what should
// come of it.
struct PreselectionCase {
  const char* what;
  // A pointer to member, because the case list is built before any table exists; the test applies
  // it to the live table.
  Toggle* TableElements::*toggle;
  const char* chips;
  const char* amount;
  // Empty means that the move is not carried out. The test also derives from this whether the
  // toggle stays on and whether the turn timer runs.
  std::vector<std::string> sent;
  bool actionBarShown;
};

class PreselectionTest : public GameFlowTest,
                         public testing::WithParamInterface<PreselectionCase> {};

TEST_P(PreselectionTest, AMoveChosenInAdvanceIsCarriedOutWhenTheTurnComes) {
  const PreselectionCase& c = GetParam();
  SeatThree();
  (Table().*c.toggle)->SetIsOn(true);
  // Emptied after the toggle is switched, so what is left to compare was sent because of the turn.
  socket->emitted.clear();
  Apply(Response("user_turn", {std::string(R"({"position":"0","chips":")") + c.chips +
                                   R"(","amount":")" + c.amount + R"(","forcesideshow":"0"})"}));
  EXPECT_EQ(EmittedEvents(), c.sent);
  // With 100 chips against a stake of 200 a chosen chaal sends nothing, and its toggle stays on
  // for a later turn; with 200 against 200 it goes out and the toggle is switched off.
  EXPECT_EQ((Table().*c.toggle)->IsOn(), c.sent.empty()) << "switched off only when carried out";
  EXPECT_EQ(Table().chaalMenuGO->ActiveSelf(), c.actionBarShown);
  // A move carried out at once leaves no turn to wait for, so the timer at the local seat must not
  // run.
  EXPECT_EQ(Seat(2).isTimerRunning, c.sent.empty());
}

// Packing costs nothing and goes through with 100 chips against 200. Show and chaal need chips of
// at least the stake, and exactly 200 is enough. Each `what` becomes part of a test's name, so it
// has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Turn, PreselectionTest,
    testing::Values(
        PreselectionCase{"pack_even_when_short", &TableElements::packButtonToggle, "100", "200",
                         {"pack"}, false},
        PreselectionCase{"show_needs_the_stake", &TableElements::showButtonToggle, "100", "200",
                         {}, true},
        PreselectionCase{"chaal_needs_the_stake", &TableElements::chaalButtonToggle, "100", "200",
                         {}, true},
        PreselectionCase{"chaal_with_exactly_the_stake", &TableElements::chaalButtonToggle, "200",
                         "200", {"play_chaal"}, false},
        PreselectionCase{"show_with_the_stake", &TableElements::showButtonToggle, "900", "200",
                         {"user_show"}, false}),
    [](const auto& info) { return std::string(info.param.what); });

// At most one move chosen in advance per turn, pack first; the others wait for the next turn.
TEST_F(GameFlowTest, OnlyOneMoveChosenInAdvanceIsCarriedOutPerTurnPackFirst) {
  SeatThree();
  for (Toggle* t : {Table().packButtonToggle, Table().showButtonToggle, Table().chaalButtonToggle})
    t->SetIsOn(true);
  // 900 chips cover the stake of 200, so the order of the moves is the only thing that holds two
  // of them back.
  const std::string turn = Response("user_turn", {R"({"position":"0","chips":"900","amount":"200"})"});
  Apply(turn);
  EXPECT_EQ(EmittedEvents(), std::vector<std::string>{"pack"});
  // The same message stands in for the next turn. The pack toggle went off with the first, so show
  // is now first in line.
  Apply(turn);
  EXPECT_EQ(EmittedEvents(), (std::vector<std::string>{"pack", "user_show"}));
  Apply(turn);
  EXPECT_EQ(EmittedEvents(), (std::vector<std::string>{"pack", "user_show", "play_chaal"}));
  for (Toggle* t : {Table().packButtonToggle, Table().showButtonToggle, Table().chaalButtonToggle})
    EXPECT_FALSE(t->IsOn());
}

// `seat` is the scene seat whose timer should run, not the server position in `entry`;
// `forceUsable` counts only when `actionBar` is true.
struct TurnCase {
  const char* what;
  const char* entry;
  std::size_t seat;
  const char* sound;
  int vibrations;
  bool actionBar, forceUsable;
};

class TurnTest : public GameFlowTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TheTurnStartsTheRingAndTellsWhoseItIs) {
  const TurnCase& c = GetParam();
  SeatThree();
  // Drops the sounds of seating the players, so the sound found below belongs to the turn.
  fakes->audio->played.clear();
  Apply(Response("user_turn", {c.entry}));
  const auto& played = fakes->audio->played;
  EXPECT_NE(std::find(played.begin(), played.end(), c.sound), played.end());
  // The vibration count is not reset, so this also requires that seating the players vibrated
  // nothing.
  EXPECT_EQ(fakes->vibration->count, c.vibrations);
  EXPECT_TRUE(Seat(c.seat).isTimerRunning);
  EXPECT_EQ(Table().chaalMenuGO->ActiveSelf(), c.actionBar);
  // The force button is judged only on the local player's turn, when the action bar is up.
  if (c.actionBar) {
    EXPECT_EQ(Table().forcesideshowButton->interactable, c.forceUsable);
  }
  // Whoever's turn it is, the multiplier stands at 1 afterwards.
  EXPECT_EQ(Table().amountMultiplier, 1);
}

// The force button needs `forcesideshow` to reach `forceDeduct`: 3 against 2 frees it, 1 against 2
// locks it. Position 1 is scene seat 3, where another player's turn brings its own sound, no
// vibration and no action bar.
INSTANTIATE_TEST_SUITE_P(
    Turn, TurnTest,
    testing::Values(
        TurnCase{"mine_with_force_to_spend",
                 R"({"position":"0","chips":"5000","amount":"100","forcesideshow":"3","forceDeduct":"2"})",
                 2, "local-player-turn", 1, true, true},
        TurnCase{"mine_short_of_force",
                 R"({"position":"0","chips":"5000","amount":"100","forcesideshow":"1","forceDeduct":"2"})",
                 2, "local-player-turn", 1, true, false},
        TurnCase{"another_players",
                 R"({"position":"1","chips":"5000","amount":"100","forcesideshow":"3"})", 3,
                 "other-player-turn", 0, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GameFlowTest, CardsAVariationChangesTurnUpTwoSecondsLater) {
  SeatThree();
  // Switched on first, so that finding it hidden shows the message's effect.
  Seat(2).viewCardButton->SetActive(true);
  // The picture of the back is remembered, to tell at 1.9 s that the card has not been turned yet.
  const std::string back = Seat(2).localCardsImage[0]->sprite;
  Apply(Response("view_cards_var",
                 {R"({"position":"0","cards":[{"rank":"ace","type":"heart"},{"rank":"two","type":"club","var":"1"},{"rank":"king","type":"spade"}]})"}));
  EXPECT_FALSE(Seat(2).viewCardButton->ActiveSelf());
  Advance(1.9);
  EXPECT_EQ(Seat(2).localCardsImage[0]->sprite, back);
  // Now 2.1 s after the message, just past the two-second pause. The sprite's name puts the suit
  // before the rank, so the club two reads "card:club-two".
  Advance(0.2);
  EXPECT_EQ(Seat(2).localCardsImage[1]->sprite, "card:club-two");
  // The sprite is in place at 2.1 s, but the half turn is given another second before its final
  // angle of 180 degrees is checked.
  Advance(1.0);
  EXPECT_FLOAT_EQ(Seat(2).cardMainPanel[0]->LocalEulerAngles().y, 180.f);
}

TEST_F(GameFlowTest, TheChooserOfTheVariationIsShownToAll) {
  SeatThree();
  Animator* chooser = Table().selectVariationCanvas->GetComponent<Animator>();
  // When another player chooses, his seat gets the mark and the local chooser stays closed.
  Apply(Response("select_variations", {R"({"position":"1"})"}));
  EXPECT_TRUE(Seat(3).selectingVariationGO->ActiveSelf());
  EXPECT_FALSE(chooser->GetBool("isopen"));
  // When the local player is to choose, the chooser opens instead and his own seat gets no mark.
  Apply(Response("select_variations", {R"({"position":"0"})"}));
  EXPECT_TRUE(chooser->GetBool("isopen"));
  EXPECT_TRUE(Table().isVariation);
  EXPECT_FALSE(Seat(2).selectingVariationGO->ActiveSelf());
  net->actions.Select_Variations("HighJoker");
  ASSERT_EQ(EmittedEvents(), std::vector<std::string>{"set_variations"});
  // The payload travels encrypted, so it is decrypted before the comparison; the chosen name goes
  // out unchanged.
  EXPECT_EQ(Decrypted(socket->emitted[0]), R"({"var_type":"HighJoker"})");
}

TEST_F(GameFlowTest, ABetMovesChipsToThePotAndCountsItUp) {
  SeatThree();
  Table().totalAmountOnTableGO->SetActive(true);
  Apply(Response("play_chaal",
                 {R"({"position":"1","chips":"4800","amount":"200","totalAmount":"700","isBlind":"true","blind":"1"})"}));
  // Read before any time passes: the seat takes the `chips` value at once, with 4800 shortened to
  // 4.8K.
  EXPECT_EQ(Seat(3).chipsText->text, "4.8K");
  EXPECT_TRUE(Seat(3).turnAmountGo->ActiveSelf());
  // The label joins the blind state with the `blind` number from the message.
  EXPECT_EQ(Seat(3).turnTypeText->text, "Blind 1");
  // The pot gets two seconds to count up. Its goal is the message's `totalAmount`, 700, not the
  // 200 just bet.
  Advance(2.0);
  EXPECT_EQ(Table().totalAmountOnTable, 700);
  EXPECT_EQ(Table().totalAmountOnTableText->text, "700");
  EXPECT_FALSE(Seat(3).isTimerRunning);
}

TEST_F(GameFlowTest, LookingAtTheCardsAtTheChaalLimitOffersNoRaise) {
  SeatThree();
  // The limit equals the first stake below, so doubling 400 to 800 would exceed it and no raise
  // may be offered.
  Table().maxChaalLimit = 400;
  Apply(Response("view_cards",
                 {R"({"position":"0","amount":"400","chips":"5000","forcesideshow":"4","cards":[{"rank":"ace","type":"heart"},{"rank":"two","type":"club"},{"rank":"king","type":"spade"}]})"}));
  EXPECT_FALSE(Table().increaseButton->interactable);
  EXPECT_FALSE(Table().decreaseButton->interactable);
  EXPECT_FALSE(Seat(2).viewCardButton->ActiveSelf());
  EXPECT_EQ(Table().chaalButtonText->text, "Chaal");
  // At a stake of 200 a doubling gives 400, which still fits the limit, so the same button must
  // come back. This answer carries no cards, so the raise does not depend on them.
  Apply(Response("view_cards",
                 {R"({"position":"0","amount":"200","chips":"5000","forcesideshow":"4"})"}));
  EXPECT_TRUE(Table().increaseButton->interactable);
}

// The turn began short of the stake, so the force button was locked; seeing the cards at a
// stake the chips cover must free it for presses, not only paint it usable.
TEST_F(GameFlowTest, LookingAtTheCardsFreesTheForceButtonLockedAtTheTurn) {
  SeatThree();
  // The force count is ample, 5 against a cost of 1; it is the 100 chips against a stake of 200
  // that lock the button.
  Apply(Response("user_turn",
                 {R"({"position":"0","chips":"100","amount":"200","forcesideshow":"5","forceDeduct":"1"})"}));
  Button& force = *Table().forcesideshowButton;
  ASSERT_FALSE(force.CanClick());
  // The stake falls to 50, which the unchanged 100 chips cover.
  Apply(Response("view_cards",
                 {R"({"position":"0","chips":"100","amount":"50","forcesideshow":"5"})"}));
  EXPECT_TRUE(force.CanClick());
}

TEST_F(GameFlowTest, AnotherPlayerLookingShowsHisSeenMark) {
  SeatThree();
  Apply(Response("view_cards", {R"({"position":"1"})"}));
  // The mark appears with an animation; after 0.6 s it has to rest at full size and upright.
  Advance(0.6);
  ViewElement* mark = Seat(3).seenGO;
  EXPECT_TRUE(mark->ActiveSelf());
  EXPECT_EQ(mark->LocalScale().x, 1.f);
  EXPECT_EQ(mark->LocalEulerAngles().z, 0.f);
}

TEST_F(GameFlowTest, TheChosenVariationClearsEverySelectingMark) {
  SeatThree();
  // Marks all five scene seats, the two empty ones included, so the answer has to clear them
  // without knowing who was choosing.
  for (std::size_t i = 0; i < 5; ++i) Seat(i).selectingVariationGO->SetActive(true);
  Table().isVariation = true;
  Apply(Response("set_variations", {R"({"var_type":"muflis"})"}));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(Seat(i).selectingVariationGO->ActiveSelf());
  // The server's lower-case name is shown with a capital first letter.
  EXPECT_EQ(Table().variationTableCodeText->text, "Muflis");
  EXPECT_FALSE(Table().isVariation);
}

TEST_F(GameFlowTest, PackingMarksTheLocalPlayerForTheEndOfTheGame) {
  SeatThree();
  Apply(Response("pack", {R"({"position":"0"})"}));
  EXPECT_TRUE(net->isPack);
  // The pack itself shows no message; the notice to wait comes with the end of the game.
  EXPECT_EQ(Table().messageText->text, "");
  Apply(Response("game_finished", {R"({"position":"0"})", R"({"position":"1"})"}));
  // The flag is used up when the game finishes, so it does not carry over into the next one.
  EXPECT_FALSE(net->isPack);
  EXPECT_EQ(Table().messageText->text, "Wait until the next game starts...");
}

// The moves: what each sends, whether it clicks, and which waiting marks it shows (the overlay
// on the four action buttons and one button's particle). A move that leaves the marks alone
// finds them shown and must leave them so; the others find every mark the other way round.
struct MoveCase {
  const char* what;
  // The number of players still in decides which event some moves send, or whether they send one
  // at all.
  std::int64_t activeUsers;
  // A pointer to a member function without parameters, so one test body can run each of the moves.
  void (PlayerActions::*move)();
  std::vector<std::string> sent;
  bool click;
  bool marks;  // false: the move leaves the waiting marks as they are
  // The particle expected to be on. These four are ignored when `marks` is false.
  bool chaalMark, showMark, packMark, forceMark;
};

class MovesTest : public GameFlowTest, public testing::WithParamInterface<MoveCase> {
 protected:
  // A move that touches the marks shows all four of these together, but just one of the particles.
  std::vector<ViewElement*> Overlays() {
    return {Table().loadingBlindButton, Table().loadingShowButton, Table().loadingPackButton,
            Table().loadingForceButton};
  }
};

TEST_P(MovesTest, EachMoveSendsItsEvent) {
  const MoveCase& c = GetParam();
  net->activeUsers = c.activeUsers;
  const bool particles[] = {c.chaalMark, c.showMark, c.packMark, c.forceMark};
  ViewElement* const particleMarks[] = {Table().loadingBlindParticle, Table().loadingShowParticle,
                                        Table().loadingPackParticle, Table().loadingForceParticle};
  // Starts the overlays hidden for a move that must show them and shown for one that must leave
  // them, which is why a single check for shown fits both below.
  for (ViewElement* overlay : Overlays()) overlay->SetActive(!c.marks);
  // Each particle starts opposite to its expected state, so a move has to switch one on and the
  // other three off. Show, for example, finds its own particle off and the rest on.
  for (std::size_t i = 0; i < 4; ++i) particleMarks[i]->SetActive(c.marks ? !particles[i] : true);
  fakes->audio->played.clear();

  (net->actions.*c.move)();
  EXPECT_EQ(EmittedEvents(), c.sent);
  // Of these moves only the chaal carries data, its multiplier; the others must send the bare
  // event.
  for (const auto& e : socket->emitted) {
    EXPECT_EQ(e.payload.has_value(), e.event == "play_chaal") << e.event;
  }
  const auto& played = fakes->audio->played;
  // The count is exact, so a missing click and a doubled one both fail.
  EXPECT_EQ(std::count(played.begin(), played.end(), "click"), c.click ? 1 : 0);
  for (ViewElement* overlay : Overlays()) EXPECT_TRUE(overlay->ActiveSelf()) << overlay->Name();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(particleMarks[i]->ActiveSelf(), c.marks ? particles[i] : true)
        << particleMarks[i]->Name();
  }
}

// With two players `User_Show` sends user_show, with three it sends side_show. A forced side show
// with two sends nothing but still clicks and shows its marks. Pack is the one move here without a
// click.
INSTANTIATE_TEST_SUITE_P(
    Moves, MovesTest,
    testing::Values(
        MoveCase{"show_of_two", 2, &PlayerActions::User_Show, {"user_show"}, true, true, false, true, false, false},
        MoveCase{"side_show_of_three", 3, &PlayerActions::User_Show, {"side_show"}, true, true, false, true, false, false},
        MoveCase{"no_force_of_two", 2, &PlayerActions::Force_Side_show, {}, true, true, false, false, false, true},
        MoveCase{"force_of_three", 3, &PlayerActions::Force_Side_show, {"force_side_show"}, true, true, false, false, false, true},
        MoveCase{"pack", 3, &PlayerActions::User_Pack, {"pack"}, false, true, false, false, true, false},
        MoveCase{"chaal", 3, &PlayerActions::Play_Chaal, {"play_chaal"}, true, true, true, false, false, false},
        MoveCase{"accept", 3, &PlayerActions::Side_Show_Accept, {"side_show_accept"}, true, false, false, false, false, false},
        MoveCase{"decline", 3, &PlayerActions::Side_Show_Decline, {"side_show_decline"}, true, false, false, false, false, false},
        MoveCase{"view_cards", 3, &PlayerActions::View_Cards, {"view_cards"}, true, false, false, false, false, false},
        MoveCase{"leave", 3, &PlayerActions::LeaveTable, {"leave_table"}, true, false, false, false, false, false},
        MoveCase{"switch", 3, &PlayerActions::SwitchTable, {"switch_table"}, true, false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// The answer to a betting move takes its waiting marks away; anything else leaves them, so a
// move that went nowhere keeps them until such an answer comes.
TEST_F(GameFlowTest, TheAnswersToAMoveRemoveItsWaitingMarks) {
  SeatThree();
  struct Case {
    const char* kind;
    const char* status;
    bool removes;
  };
  // The status counts for some kinds and not for others: a side_show_decline with an error still
  // removes the marks, a play_chaal with an error keeps them. The two winner messages differ as
  // well: side_show_winner removes them, force_side_show_winner does not.
  const Case cases[] = {
      {"play_chaal", "success", true},         {"pack", "success", true},
      {"side_show", "success", true},          {"side_show_accept", "success", true},
      {"side_show_decline", "error", true},    {"side_show_winner", "success", true},
      {"force_side_show", "success", true},    {"user_show", "success", true},          {"user_turn", "success", true},
      {"send_message", "success", false},      {"force_side_show_winner", "success", false},      {"play_chaal", "error", false},
      {"get_table_info", "success", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.status);
    // Puts the marks up anew in each round. The assertion after it makes sure they are there, as a
    // removal could otherwise pass with nothing to remove.
    net->actions.Play_Chaal();
    ASSERT_TRUE(Table().loadingBlindButton->ActiveSelf());
    // One message shape serves all the kinds: it names two seated players and carries the fields
    // of a turn.
    Apply(Response(c.kind, {R"({"playerId":"me","position":"0","chips":"5000","amount":"100","forcesideshow":"0"})",
                            R"({"playerId":"p1","position":"1","chips":"5000","amount":"100"})"},
                   c.status));
    EXPECT_EQ(Table().loadingBlindButton->ActiveSelf(), !c.removes);
    EXPECT_EQ(Table().loadingBlindParticle->ActiveSelf(), !c.removes);
    // Takes away the marks that some cases leave standing, so the next round starts without them.
    Table().DisableLoadingButtons();
  }
}

TEST_F(GameFlowTest, AChaalAfterOneDoublingSendsMultiplierTwo) {
  Table().tableType = "nolimit";
  // Both the stake and its working copy are set, as no turn message has filled them in this test.
  Table().amount = Table().tempAmount = 1000;
  gm->localPlayerChips = 8000;
  // One doubling takes the multiplier from 1 to 2 and the stake to 2000, which 8000 chips cover.
  // The event carries the multiplier as text, not the amount.
  Table().IncreaseAmount();
  net->actions.Play_Chaal();
  ASSERT_EQ(socket->emitted.size(), 1u);
  EXPECT_EQ(Decrypted(socket->emitted[0]), R"({"multiplier":"2"})");
}

TEST_F(GameFlowTest, LeavingAndSwitchingDropThePausesOfWhatIsStillQueued) {
  net->actions.LeaveTable();
  EXPECT_TRUE(net->isNotDelay);
  EXPECT_TRUE(gm->loadingCanvas->IsShown());
  // Cleared by hand, since leaving has already set it; otherwise the check after switching would
  // pass on the old value.
  net->isNotDelay = false;
  net->actions.SwitchTable();
  EXPECT_TRUE(net->isNotDelay);
  EXPECT_TRUE(gm->isSwitchingTable);
}

TEST_F(GameFlowTest, ChatLinesGoOutOnlyWhenThereIsText) {
  // The input field is still empty here, so the press must send nothing at all.
  net->actions.Send_Chat_Input();
  EXPECT_TRUE(socket->emitted.empty());
  Table().chatInputField->SetText("Namaste!");
  net->actions.Send_Chat_Input();
  ASSERT_EQ(EmittedEvents(), std::vector<std::string>{"send_message"});
  EXPECT_EQ(Decrypted(socket->emitted[0]), R"({"playerId":"me","messages":"Namaste!"})");
}

TEST_F(GameFlowTest, APresetChatLineGoesOutAsItsLabelReads) {
  // The move takes the label itself and sends its current text, so a bare label in the scene is
  // enough and the input field plays no part.
  Label& line = scenes.ActiveScene()->Root().CreateChild("line").AddComponent<Label>();
  line.text = "Well played!";
  net->actions.Send_Chat(line);
  ASSERT_EQ(EmittedEvents(), std::vector<std::string>{"send_message"});
  EXPECT_EQ(Decrypted(socket->emitted[0]), R"({"playerId":"me","messages":"Well played!"})");
}

TEST_F(GameFlowTest, LookingAtTheCardsHidesTheLocalButtonAtOnce) {
  SeatThree();
  Seat(2).viewCardButton->SetActive(true);
  net->actions.View_Cards();
  // No server answer is applied here: the press alone hides the button.
  EXPECT_FALSE(Seat(2).viewCardButton->ActiveSelf());
  EXPECT_TRUE(Logged("View Card Button Pressed"));
}

TEST_F(GameFlowTest, AGiftGoesToTheSeatWhoseWindowWasOpenedAndLocksItsList) {
  // The gift calls take only the item; the receiver is read from this shared field, so it has to
  // be set before they are made.
  gm->secondPlayerNameForGifts = "p4";
  net->actions.SendNonLocalGiftItems(3);
  // A local gift is named by text, a nonlocal one by number; both travel as strings under
  // `itemNumber`.
  net->actions.SendLocalGiftItems("smile");
  ASSERT_EQ(socket->emitted.size(), 2u);
  EXPECT_EQ(Decrypted(socket->emitted[0]),
            R"({"type":"nonlocal","firstPerson":"me","secondPerson":"p4","itemNumber":"3"})");
  EXPECT_EQ(Decrypted(socket->emitted[1]),
            R"({"type":"local","firstPerson":"me","secondPerson":"p4","itemNumber":"smile"})");
  // After one gift of each sort, both lists must be locked down to the last button, not just the
  // item that was sent.
  for (GetButtonList* list : {view.localButtons, view.nonLocalButtons})
    for (Button* b : list->buttons) EXPECT_FALSE(b->interactable);
}

}  // namespace
}  // namespace kp::test
