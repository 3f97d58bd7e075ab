// How a seat reads at a glance: the turn as a ring round the picture with the whole seconds
// left and no resting dot, and the local player's seat marked "You".
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"

namespace kp::test {
namespace {

class SeatMarks : public TableFixture {};

TEST_F(SeatMarks, TurnRingCirclesThePictureAndCountsTheSecondsDown) {
    Place(1, R"({"playerId":"p1","maxTimer":"15"})");
    PlayerElements& seat = Seat(1);
    ViewElement& ring = seat.timerSlider->Owner();
    EXPECT_EQ(ring.Position(), seat.profileImage->Owner().Position()) << "round the picture";
    EXPECT_GT(ring.Size().x, seat.profileImage->Owner().Size().x);
    EXPECT_FALSE(seat.timerHandleColorSliderImage->Owner().ActiveInHierarchy()) << "no resting dot";
    EXPECT_FALSE(seat.timerSlider->interactable) << "a press on the seat cannot drag the time";

    Controller(1).myTurnState.StartTimer();
    struct Step {
        double after;
        const char* shows;
    };
    for (const Step& s : {Step{0.05, "15"}, Step{1.0, "14"}, Step{11.0, "3"}, Step{3.5, "0"}}) {
        Seconds(s.after);
        EXPECT_EQ(seat.turnSecondsText->text, s.shows) << "after " << s.after;
    }
    Controller(1).waitForMyTurnState.StopTimer();
    EXPECT_EQ(seat.turnSecondsText->text, "") << "nothing left once the turn is over";
}

TEST_F(SeatMarks, OnlyTheLocalSeatIsMarkedYou) {
    for (std::size_t i = 0; i < GetPlayersWithPosition::kSeatCount; ++i) {
        ViewElement* mark = Seat(i).playerPanelGO->Find("You");
        EXPECT_EQ(mark != nullptr, i == GetPlayersWithPosition::kLocalSeat) << "seat " << i;
        if (mark) {
            EXPECT_EQ(mark->Find("Text")->GetComponent<Label>()->text, "You");
        }
    }
}

}  // namespace
}  // namespace kp::test
