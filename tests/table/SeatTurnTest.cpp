/*
 * Follows a seat through a turn: the timer ring and its warnings, the stake label, chips flying to
 * the pot, the winning banner, the glow and the gift button. Most of this happens over time, so
 * the tests start something, advance the clock with Seconds or Frames and sample just before and
 * just after a change is due. StartTimer sets the ring going and arms two warnings, whose
 * firstTimer and secondTimer flags are true while the warning is still due. StopTimer ends the
 * turn and clears the ring.
 */
#include <gtest/gtest.h>

#include <string>

#include "TableFixture.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "table/WireText.h"

namespace kp::test {
namespace {

using SeatTurn = TableFixture;

// One turn of ten seconds, entered at startAt and watched for runFor. The moment checked is their
// sum: 7.5 + 0.05 = 7.55 s for a player who joined past the first warning.
struct TimerCase {
    const char* name;
    std::size_t seat;
    float startAt;      // seconds already elapsed when the turn starts (of 10)
    float runFor;
    bool firstFired;    // first warning no longer due
    bool secondFired;
    int tickTocks;
};

TEST_F(SeatTurn, TurnTimerWarningsByElapsedTime) {
    // The tick and the vibration belong to the first warning and to the local seat. That is why
    // joining at 9.5 s gives no sound: the second warning fires alone and the first stays due.
    // Running from 0 to 9.05 s passes both marks and still sounds once.
    const TimerCase kCases[] = {
        {"early in the turn", 2, 0.f, 6.9f, false, false, 0},
        {"first warning at 70%", 2, 0.f, 7.05f, true, false, 1},
        {"second warning at 90%", 2, 0.f, 9.05f, true, true, 1},
        {"joined past 70%", 2, 7.5f, 0.05f, true, false, 1},
        {"joined past 90%: second only", 2, 9.5f, 0.05f, false, true, 0},
        {"another seat only flashes", 0, 0.f, 9.05f, true, true, 0},
        {"the ring does not stop at the end", 2, 0.f, 12.f, true, true, 1},
    };
    for (const TimerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one sound recorder, so its record is emptied before each.
        sound->played.clear();
        sound->vibrations = 0;
        const bool local = c.seat == 2;
        Place(c.seat, local ? R"({"playerId":"local-7","maxTimer":"10"})"
                            : R"({"playerId":"p0","maxTimer":"10"})");
        PlayerElements& seat = Seat(c.seat);
        // Removes the colours and flags the previous case left, and gives the ring the maximum
        // from the record just placed.
        seat.ResetPlayer();
        Controller(c.seat).myTurnState.StartTimer();
        // Written once the timer is running, to stand for a turn already partly over.
        seat.timer = c.startAt;
        Seconds(c.runFor);
        EXPECT_TRUE(seat.isTimerRunning);
        EXPECT_TRUE(seat.turnAnimationGO->ActiveSelf());
        // The ring fills up to its maximum and stays there: after 12 s it reads 10 while the timer
        // is still running. The tolerance allows for time advancing in frames.
        EXPECT_NEAR(seat.timerSlider->Value(), std::min(c.startAt + c.runFor, 10.f), 0.06f);
        EXPECT_EQ(seat.firstTimer, !c.firstFired);
        EXPECT_EQ(seat.secondTimer, !c.secondFired);
        EXPECT_EQ(sound->Count("timer-tick-tok"), c.tickTocks);
        EXPECT_EQ(sound->vibrations, c.tickTocks);
        // Either warning leaves the ring away from its normal colour at the moment sampled; which
        // colour depends on where the flash is, so the exact one is not checked here.
        if (!c.firstFired && !c.secondFired) {
            EXPECT_EQ(seat.timerColorSliderImage->color, seat.normalColor);
        } else {
            EXPECT_NE(seat.timerColorSliderImage->color, seat.normalColor) << "a warning flashes";
        }
        Controller(c.seat).waitForMyTurnState.StopTimer();
    }
}

// The warnings' flashes, sampled where a flash of one loop more or less would show another
// colour: the first goes black to the alert colour and back, 0.5 s a way, 10 ways (ending black
// at 5 s); the second starts at the alert colour, 0.15 s a way, 50 ways on the ring (7.5 s) and
// 10 on its handle (1.5 s), both ending at the alert colour.
TEST_F(SeatTurn, TurnTimerWarningsFlashTheirColoursForTheirLoops) {
    // With a turn of 100 s the warnings fall at 70 and 90 s, far enough apart for one to be
    // watched to its end without the other starting.
    Place(2, R"({"playerId":"local-7","maxTimer":"100"})");
    PlayerElements& seat = Seat(2);
    Image& ring = *seat.timerColorSliderImage;
    Image& handle = *seat.timerHandleColorSliderImage;
    const Color alert = seat.alertColor;
    const Color black = Color::Black();
    // Starts a fresh turn at a chosen elapsed time. The single short frame carries the timer past
    // the mark, so the flash begins there and the waits below count from it.
    auto StartAt = [&](float elapsed) {
        seat.ResetPlayer();
        Controller(2).myTurnState.StartTimer();
        seat.timer = elapsed;
        Frames(1, 0.05f);  // the warning is due at once
    };

    StartAt(70.f);
    ASSERT_FALSE(seat.firstTimer);
    Seconds(0.5);
    EXPECT_EQ(ring.color, alert);
    EXPECT_EQ(handle.color, alert);
    Seconds(0.5);
    EXPECT_EQ(ring.color, black);
    // The tenth way runs from 4.5 to 5.0 s, so at 4.8 s the colour lies between the two. A flash
    // one loop shorter would already rest on black.
    Seconds(3.8);  // 4.8 s: on its tenth way back
    EXPECT_NE(ring.color, black);
    EXPECT_NE(ring.color, alert);
    Seconds(0.5);  // 5.3 s: over, left black
    EXPECT_EQ(ring.color, black);
    EXPECT_EQ(handle.color, black);

    StartAt(90.f);
    ASSERT_FALSE(seat.secondTimer);
    EXPECT_NE(ring.color, seat.normalColor);
    Seconds(0.15);
    EXPECT_EQ(ring.color, black);
    EXPECT_EQ(handle.color, black);
    // Ten ways of 0.15 s end the handle at 1.5 s. The ring is then on its eleventh way, which runs
    // from 1.5 to 1.65 s, and so shows a colour in between.
    Seconds(1.45);  // 1.6 s: the handle is done, the ring goes on
    EXPECT_EQ(handle.color, alert);
    EXPECT_NE(ring.color, alert);
    // The ring's fiftieth way runs from 7.35 to 7.5 s: still moving at 7.4 s, at rest on the alert
    // colour at 7.6 s.
    Seconds(5.8);  // 7.4 s
    EXPECT_NE(ring.color, alert);
    Seconds(0.2);  // 7.6 s
    EXPECT_EQ(ring.color, alert);
    EXPECT_EQ(handle.color, alert);
    Controller(2).waitForMyTurnState.StopTimer();
}

TEST_F(SeatTurn, RingOfTheFirstTurnAfterSittingFlashesAndStopsClean) {
    Place(1, R"({"playerId":"p1","maxTimer":"10"})");
    PlayerElements& seat = Seat(1);
    // No ResetPlayer comes before this turn, unlike in the tests above, so the ring has to work
    // with what seating the player gave it.
    Controller(1).myTurnState.StartTimer();
    Seconds(9.2);
    EXPECT_NE(seat.timerColorSliderImage->color, seat.normalColor);
    Controller(1).waitForMyTurnState.StopTimer();
    // A flash that survived the stop would go on recolouring the ring during this second, and the
    // normal colour expected below would be lost.
    Seconds(1);
    EXPECT_FALSE(seat.isTimerRunning);
    EXPECT_FALSE(seat.turnAnimationGO->ActiveSelf());
    EXPECT_EQ(seat.timerSlider->Value(), 0.f);
    EXPECT_EQ(seat.timerColorSliderImage->color, seat.normalColor);
    EXPECT_EQ(seat.timerHandleColorSliderImage->color, seat.normalColor);
}

TEST_F(SeatTurn, StakeLabelOfABet) {
    // A blind bet shows its count, as in "Blind 1". The count is dropped when it is 0 and also on
    // a rejoin, where the label shows the preAmount of 50 instead of the amount of 100. A seen bet
    // reads "Chaal" and ignores the blind field even though it says 2.
    const struct {
        const char* name;
        const char* entry;
        bool rejoin;
        bool preAmount;
        const char* amount;
        const char* type;
    } kCases[] = {
        {"blind bet", R"({"isBlind":"true","amount":"1500","blind":"1"})", false, false, "1.5K",
         "Blind 1"},
        {"blind seen from a rejoin", R"({"isBlind":"true","amount":"100","blind":"3",
          "preAmount":"50"})", true, true, "50", "Blind"},
        {"blind show, which counts no blind", R"({"isBlind":"true","amount":"200","blind":"0"})",
         false, false, "200", "Blind"},
        {"seen bet", R"({"isBlind":"false","amount":"2000","blind":"2"})", false, false, "2.0K",
         "Chaal"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Place(3, R"({"playerId":"p3"})");
        TableEvent event = Event(c.entry);
        // The event updates the seat first, so that its isBlind agrees with the entry by the time
        // the label is made.
        Seat(3).UpdateDetailsUI(event, 0, true);
        Seat(3).AssignTurnAmount(event, 0, c.rejoin, c.preAmount);
        EXPECT_TRUE(Seat(3).turnAmountGo->ActiveSelf());
        EXPECT_EQ(Seat(3).turnAmountText->text, c.amount);
        EXPECT_EQ(Seat(3).turnTypeText->text, c.type);
        // Hidden again so that the next case has to show the label itself.
        Seat(3).turnAmountGo->SetActive(false);
    }
    // Without an amount there is no stake to show, and the label stays hidden. An amount that is
    // not a whole number is an error instead.
    Seat(3).AssignTurnAmount(Event(R"({"blind":"4"})"), 0, false, false);
    EXPECT_FALSE(Seat(3).turnAmountGo->ActiveSelf());
    EXPECT_THROW(Seat(3).AssignTurnAmount(Event(R"({"amount":"1.5"})"), 0, false, false),
                 WireValueError);
}

TEST_F(SeatTurn, ChipsFlyToThePotWhichCountsUpAndBounces) {
    Place(4, R"({"playerId":"p4"})");
    PlayerElements& seat = Seat(4);
    ViewElement& chipsElement = seat.chipsCanvasGroup->Owner();
    Animator& bounce = *table->chipsBounceAnim;
    // The last two numbers differ in use: 1500 is what the pot will hold on arrival, 500 is what
    // the flying chips are labelled with.
    seat.MoveChips(*seat.bootAmountTransform, *table->totalAmountOnTableGO, 1500, 500);
    // A frame of zero length lets the movement begin without advancing it, so the chips are caught
    // exactly at their start.
    Frames(1, 0.f);
    EXPECT_EQ(seat.chipsCanvasGroup->alpha, 1.f);
    EXPECT_EQ(seat.chipsMovementText->text, "500");
    const Vec3 start = seat.bootAmountTransform->Position();
    EXPECT_NEAR(chipsElement.Position().x, start.x, 0.01f);
    Seconds(0.4);
    EXPECT_FALSE(bounce.IsTriggerSet("bounce"));
    // At 0.85 s the chips have arrived and faded out. The stored total is already 1500 and the
    // bounce is set off, while the pot's label is still to count up.
    Seconds(0.45);
    const Vec3 pot = table->totalAmountOnTableGO->Position();
    EXPECT_NEAR(chipsElement.Position().x, pot.x, 0.01f);
    EXPECT_NEAR(chipsElement.Position().y, pot.y, 0.01f);
    EXPECT_EQ(seat.chipsCanvasGroup->alpha, 0.f);
    EXPECT_EQ(table->totalAmountOnTable, 1500);
    EXPECT_TRUE(bounce.IsTriggerSet("bounce"));
    // Waits out the count with a little to spare; the label and the running total in gm then both
    // reach 1500.
    Seconds(gm->chipCountDuration + 0.1);
    EXPECT_EQ(table->totalAmountOnTableText->text, "1,500");
    EXPECT_EQ(gm->tempTotalAmountOnTable, 1500);
}

TEST_F(SeatTurn, PackAndPlayColours) {
    Place(0, R"({"playerId":"p0"})");
    Seat(0).PackColor();
    // Both groups of images take the tint, and both must get the play colour back.
    for (Image* image : Seat(0).blackStrip) EXPECT_EQ(image->color, table->packColor);
    for (Image* image : Seat(0).blackSprites) EXPECT_EQ(image->color, table->packColor);
    Seat(0).ResetColor();
    for (Image* image : Seat(0).blackStrip) EXPECT_EQ(image->color, table->playColor);
    for (Image* image : Seat(0).blackSprites) EXPECT_EQ(image->color, table->playColor);
}

TEST_F(SeatTurn, WinningHandBannerPlaysOncePerGame) {
    Place(1, R"({"playerId":"p1","maxTimer":"10"})");
    PlayerElements& seat = Seat(1);
    seat.turnAmountGo->SetActive(true);
    Controller(1).myTurnState.StartTimer();
    // Shows the banner with the text from the event, ends the turn and hides the stake label. The
    // banner text is full size and upright by 1.05 s and gone again by 2.15 s.
    seat.Winner_Card(Event(R"({"msg":"Trail of Aces"})"), 0);
    EXPECT_TRUE(seat.winGO->ActiveSelf());
    EXPECT_TRUE(seat.winGO_Particles->ActiveSelf());
    EXPECT_TRUE(seat.winnerTextGO->ActiveSelf());
    EXPECT_FALSE(seat.turnAmountGo->ActiveSelf());
    EXPECT_EQ(seat.winningCardText->text, "Trail of Aces");
    EXPECT_FALSE(seat.playWinnerAnimation);
    EXPECT_FALSE(seat.isTimerRunning);
    Seconds(1.05);
    EXPECT_EQ(seat.winnerTextImage->LocalScale(), Vec3::One());
    EXPECT_EQ(seat.winnerTextImage->LocalEulerAngles(), (Vec3{}));
    Seconds(1.1);
    EXPECT_EQ(seat.winnerTextImage->LocalScale(), (Vec3{}));

    // Hidden by hand so that a second showing would be noticed. Winner finds the animation already
    // used for this game, so neither the banner nor its sound appears.
    seat.winGO->SetActive(false);
    Controller(1).gameWinState.Winner();
    Seconds(1.05);
    EXPECT_FALSE(seat.winGO->ActiveSelf());
    EXPECT_EQ(seat.winnerTextImage->LocalScale(), (Vec3{}));
    EXPECT_EQ(sound->Count("player-winner"), 0);
}

TEST_F(SeatTurn, GlowLastsThreeSeconds) {
    Place(0, R"({"playerId":"p0"})");
    Seat(0).EnablePlayerGlow();
    Seconds(2.9);
    EXPECT_TRUE(Seat(0).glowImageGO->ActiveSelf());
    Seconds(0.2);
    EXPECT_FALSE(Seat(0).glowImageGO->ActiveSelf());
}

TEST_F(SeatTurn, GiftWindowByReceiver) {
    Place(2, R"({"playerId":"local-7"})");
    Place(4, R"({"playerId":"p4"})");
    // Goes through the button's own click, which also proves that the button is connected and
    // makes the click sound.
    view.players->_players[4].pController->pElements->giftButton->GetComponent<Button>()->Click();
    EXPECT_EQ(gm->secondPlayerNameForGifts, "p4");
    EXPECT_TRUE(table->giftsGO->GetComponent<Animator>()->GetBool("isopen"));
    EXPECT_TRUE(table->giftsGO->ActiveSelf());
    EXPECT_FALSE(table->emojiGO->ActiveSelf());
    EXPECT_EQ(sound->Count("click"), 1);
    // For the local player's own seat the window names him as the receiver and offers the emoji as
    // well, which stay hidden when the receiver is someone else.
    Seat(2).OpenItemsWindow();
    EXPECT_EQ(gm->secondPlayerNameForGifts, "local-7");
    EXPECT_TRUE(table->emojiGO->ActiveSelf());
}

TEST_F(SeatTurn, GiftButtonComesBackFiveSecondsAfterTheFirstGift) {
    Place(3, R"({"playerId":"p3"})");
    Seat(3).DisableAndEnableGiftIcon();
    Seconds(2);
    // A second gift does not extend the wait: the button is back at 5.1 s, counted from the first
    // gift, and not at 7 s. The last check, at 7.1 s, shows that the second gift does not hide it
    // again either. The chat bubble does the opposite and restarts its time.
    Seat(3).DisableAndEnableGiftIcon();
    Seconds(2.9);
    EXPECT_FALSE(Seat(3).giftButton->ActiveSelf());
    Seconds(0.2);
    EXPECT_TRUE(Seat(3).giftButton->ActiveSelf());
    Seconds(2);
    EXPECT_TRUE(Seat(3).giftButton->ActiveSelf());
}

}  // namespace
}  // namespace kp::test
