/*
 * Calls the state objects of a PlayerController directly and checks what each does to the seat and
 * to the local player's bars on the shared table. The bars belong to the table, not to a seat, so
 * a call on one seat's controller may change them or must leave them, depending on the state.
 * Animated marks are checked at chosen moments by letting time run with Seconds. Several tests
 * loop over cases without rebuilding the scene, so what one case leaves behind is the starting
 * point of the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TableFixture.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

using SeatStates = TableFixture;

// A seat whose turn is running: timer on, both warnings due, cards shown.
void StartTurn(PlayerController& controller) {
    controller.myTurnState.StartTimer();
    controller.pElements->cardsGO->SetActive(true);
}

TEST_F(SeatStates, StopsOfTheTurnByWhetherThePlayerIsInTheGame) {
    // Each operation runs once for a player in the game and once for one who is not. The side show
    // receiver is the one that acts in both situations.
    const struct {
        const char* name;
        std::function<void(PlayerController&)> op;
        bool actsWhenInactive;
    } kCases[] = {
        {"side show sender", [](PlayerController& c) { c.sideShowState.SideShowSender(); }, false},
        {"side show receiver", [](PlayerController& c) { c.sideShowState.SideShowReceiver(); }, true},
        {"force side show sender",
         [](PlayerController& c) { c.forceSideShowState.ForceSideShowSender(); }, false},
        {"force side show receiver",
         [](PlayerController& c) { c.forceSideShowState.ForceSideShowReceiver(); }, false},
        {"pot limit over", [](PlayerController& c) { c.potLimitOverState.PotLimitOver(); }, false},
    };
    for (const auto& c : kCases) {
        for (const bool active : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (active ? ", in the game" : ", not in the game"));
            Place(0, active ? R"({"playerId":"p0","isActive":"true","maxTimer":"10"})"
                            : R"({"playerId":"p0","isActive":"false","maxTimer":"10"})");
            StartTurn(Controller(0));
            // Tints the seat as packed first, so that a return to the play colour can be told
            // apart from nothing having happened.
            Seat(0).PackColor();
            c.op(Controller(0));
            // For an inactive force side show sender this is false: the timer keeps running, the
            // second warning stays due and the packed tint remains. For an inactive side show
            // receiver it is true, and all three change.
            const bool acted = active || c.actsWhenInactive;
            EXPECT_EQ(Seat(0).isTimerRunning, !acted);
            EXPECT_EQ(Seat(0).secondTimer, !acted);
            EXPECT_EQ(Seat(0).blackStrip[0]->color, acted ? table->playColor : table->packColor);
            // In the cases where nothing acted the timer is still running, so it is stopped before
            // the seat is used again.
            Controller(0).waitForMyTurnState.StopTimer();
        }
    }
}

TEST_F(SeatStates, LocalBarsBySeatState) {
    Place(2, R"({"playerId":"local-7","isActive":"true"})");
    Place(3, R"({"playerId":"p3","isActive":"true"})");
    // The order of the cases matters, because the bars are not reset between them. "My turn"
    // leaves the action bar up for the next case to take down from seat 3, and "waiting keeps the
    // side show" needs the panel that the case before it opened.
    const struct {
        const char* name;
        std::size_t seat;
        std::function<void(PlayerController&)> op;
        bool actionBar, waitingBar, sideShowPanel;
    } kCases[] = {
        {"my turn", 2, [](PlayerController& c) { c.myTurnState.MyTurn(); }, true, false, false},
        {"waiting, from another seat", 3,
         [](PlayerController& c) { c.waitForMyTurnState.WaitForMyTurn(); }, false, true, false},
        {"pot limit, from another seat", 3,
         [](PlayerController& c) { c.potLimitOverState.PotLimitOver(); }, false, true, false},
        {"asked for a side show", 2,
         [](PlayerController& c) { c.sideShowState.SideShowReceiver(); }, false, true, true},
        {"waiting keeps the side show", 2,
         [](PlayerController& c) { c.waitForMyTurnState.WaitForMyTurnForSS(); }, false, true, true},
        {"side show accepted", 2,
         [](PlayerController& c) { c.sideShowState.SideShowAccept(); }, false, true, false},
        {"local show", 2, [](PlayerController& c) { c.userShowState.UserShow(); }, false, true,
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The placing records carry no chips, so the local balance is supplied here before the
        // operation runs.
        gm->localPlayerChips = 1'000'000;
        c.op(Controller(c.seat));
        EXPECT_EQ(table->chaalMenuGO->ActiveSelf(), c.actionBar);
        EXPECT_EQ(table->chaalNONMenuGO->ActiveSelf(), c.waitingBar);
        EXPECT_EQ(table->sideShowPanelGO->ActiveSelf(), c.sideShowPanel);
    }
}

// Another seat's turn is none of the local bars' business, whichever way they stand.
TEST_F(SeatStates, AnotherSeatsTurnLeavesTheLocalBarsAsTheyAre) {
    Place(2, R"({"playerId":"local-7","isActive":"true"})");
    Place(3, R"({"playerId":"p3","isActive":"true"})");
    gm->localPlayerChips = 1'000'000;
    // Both starting positions are needed: with one alone, a turn that forced the bars to that same
    // position would pass unnoticed.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "bars shown" : "bars hidden");
        for (ViewElement* bar : {table->chaalMenuGO, table->chaalNONMenuGO, table->sideShowPanelGO})
            bar->SetActive(shown);
        Controller(3).myTurnState.MyTurn();
        EXPECT_EQ(table->chaalMenuGO->ActiveSelf(), shown);
        EXPECT_EQ(table->chaalNONMenuGO->ActiveSelf(), shown);
        EXPECT_EQ(table->sideShowPanelGO->ActiveSelf(), shown);
    }
}

TEST_F(SeatStates, SideShowAnswerMarkGrowsStaysAndShrinks) {
    Place(1, R"({"playerId":"p1"})");
    PlayerElements& seat = Seat(1);
    // A refusal left over from an earlier request is put up first, because accepting must replace
    // it.
    seat.declineSideShowGO->SetActive(true);
    Controller(1).sideShowState.SideShowAccept();
    EXPECT_TRUE(seat.acceptSideShowGO->ActiveSelf());
    EXPECT_FALSE(seat.declineSideShowGO->ActiveSelf());
    // The mark has reached full size by 1.05 s, still has it at 3.95 s and has shrunk to nothing
    // by 4.55 s.
    Seconds(1.05);
    EXPECT_EQ(seat.acceptSideShowGO->LocalScale(), Vec3::One());
    Seconds(2.9);
    EXPECT_EQ(seat.acceptSideShowGO->LocalScale(), Vec3::One());
    Seconds(0.6);
    EXPECT_EQ(seat.acceptSideShowGO->LocalScale(), (Vec3{}));

    Controller(1).sideShowState.SideShowDecline();
    EXPECT_FALSE(seat.acceptSideShowGO->ActiveSelf());
    EXPECT_TRUE(seat.declineSideShowGO->ActiveSelf());
    // Checked before time moves on: the mark is switched on at zero size so that it can grow into
    // view.
    EXPECT_EQ(seat.declineSideShowGO->LocalScale(), (Vec3{}));
}

TEST_F(SeatStates, PackingTintsTheSeatAndPopsTheBadge) {
    Place(2, R"({"playerId":"local-7","isActive":"true"})");
    Place(4, R"({"playerId":"p4","isActive":"true"})");
    Seat(2).viewCardButton->SetActive(true);
    Seat(4).seenGO->SetActive(true);
    // The local bar is raised before seat 4 packs, to show that another player's pack leaves it
    // standing. The same bar then has to go when the local seat packs.
    table->chaalMenuGO->SetActive(true);
    StartTurn(Controller(4));
    Controller(4).packState.UserPack();
    EXPECT_FALSE(Seat(4).seenGO->ActiveSelf());
    EXPECT_FALSE(Seat(4).isTimerRunning);
    EXPECT_EQ(Seat(4).blackStrip[0]->color, table->packColor);
    EXPECT_TRUE(table->chaalMenuGO->ActiveSelf()) << "another seat's pack leaves the local bar";
    EXPECT_TRUE(Seat(4).packGO->ActiveSelf());
    // The badge starts half a turn round, and by 0.55 s it is upright and at full size.
    EXPECT_EQ(Seat(4).packGO->LocalEulerAngles(), (Vec3{0.f, 0.f, 180.f}));
    Seconds(0.55);
    EXPECT_EQ(Seat(4).packGO->LocalScale(), Vec3::One());
    EXPECT_EQ(Seat(4).packGO->LocalEulerAngles(), (Vec3{}));

    // The local pack also removes the button for viewing cards and puts the table info where the
    // action bar was.
    Controller(2).packState.UserPack();
    EXPECT_FALSE(Seat(2).viewCardButton->ActiveSelf());
    EXPECT_FALSE(table->chaalMenuGO->ActiveSelf());
    EXPECT_TRUE(table->tableInfoGO->ActiveSelf());
}

TEST_F(SeatStates, GameStartsShowsCardsInPlayColour) {
    Place(0, R"({"playerId":"p0"})");
    Controller(0).waitForGameToStartState.WaitForGameToStart();
    // Waiting uses the same tint as a packed seat, so the change to the play colour marks the
    // moment the player is in the game.
    EXPECT_EQ(Seat(0).blackStrip[0]->color, table->packColor);
    Controller(0).gameStartsState.GameStarts();
    EXPECT_EQ(Seat(0).blackStrip[0]->color, table->playColor);
    EXPECT_TRUE(Seat(0).cardsGO->ActiveSelf());
}

TEST_F(SeatStates, WinnerOfTheGame) {
    Place(2, R"({"playerId":"local-7","maxTimer":"10"})");
    StartTurn(Controller(2));
    table->chaalMenuGO->SetActive(true);
    Controller(2).gameWinState.Winner();
    EXPECT_TRUE(Seat(2).winGO->ActiveSelf());
    // The flag is used up by the win, which keeps a second call in the same game from playing the
    // animation again; ResetPlayer arms it anew.
    EXPECT_FALSE(Seat(2).playWinnerAnimation);
    EXPECT_FALSE(Seat(2).isTimerRunning);
    EXPECT_FALSE(table->chaalMenuGO->ActiveSelf());
    EXPECT_EQ(sound->Count("player-winner"), 1);
    Seconds(1.05);
    EXPECT_EQ(Seat(2).winnerTextImage->LocalScale(), Vec3::One());
}

TEST_F(SeatStates, GameFinishedKeepsThePlayerSeatedWithCardsPutAway) {
    table->tableType = "limit";
    Place(3, R"({"playerId":"p3","chips":"4000","name":"Asha","tempname":"-1"})");
    // The shown name is read back rather than spelled out, as the test cares about it staying the
    // same and not about how it is formed.
    const std::string name = Seat(3).nameText->text;
    Seat(3).cardsGO->SetActive(true);
    Seat(3).AssignCards(Event(R"({"cards":[{"rank":"ace","type":"heart"},
        {"rank":"two","type":"club"},{"rank":"six","type":"spade"}]})"), 0, true, false);
    // Lets time pass after the cards are assigned, so the game ends with them already on the seat
    // for a while.
    Seconds(1.2);
    table->isGamePlaying = true;
    gm->tempTotalAmountOnTable = 700;
    Controller(3).gameFinishedState.GameFinished();
    EXPECT_TRUE(Seat(3).playerPanelGO->ActiveSelf());
    EXPECT_EQ(Seat(3).nameText->text, name);
    // The player's own details outlive the game: 4000 / 1000 gives 4.0K. What belonged to the
    // game, the cards, the playing flag and the running total on the table, is cleared.
    EXPECT_EQ(Seat(3).chipsText->text, "4.0K");
    EXPECT_FALSE(Seat(3).cardsGO->ActiveSelf());
    EXPECT_EQ(Seat(3).localCardsImage[0]->sprite, Seat(3).defaultCardSprite);
    EXPECT_EQ(Seat(3).cardMainPanel[0]->LocalEulerAngles(), (Vec3{}));
    EXPECT_FALSE(table->isGamePlaying);
    EXPECT_EQ(gm->tempTotalAmountOnTable, 0);
}

TEST_F(SeatStates, ForceWinnerIsOnlyLogged) {
    gm->isDebuging = true;
    Place(1, R"({"playerId":"p1"})");
    Controller(1).forceSideShowState.ForceSideShowWinner();
    // The whole list is compared, so with debugging switched on no other line may appear beside
    // this one.
    EXPECT_EQ(debugLines, (std::vector<std::string>{"Force Winner"}));
}

}  // namespace
}  // namespace kp::test
