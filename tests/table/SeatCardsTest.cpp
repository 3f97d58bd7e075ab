/*
 * Checks how a seat takes a hand from a table event: which sprites it shows, when cards turn and
 * pop, and when jokers appear. The tests place a player, assign cards and then move time on with
 * Seconds, looking at the seat just before and after each expected moment. Invalid hands are tried
 * both directly, where the exception reaches the caller, and after a delay, where it goes to the
 * engine's error handler.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "platform/scene/Image.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

using SeatCards = TableFixture;

constexpr const char* kHand =
    R"({"cards":[{"rank":"ace","type":"heart"},{"rank":"ten","type":"spade"},)"
    R"({"rank":"two","type":"club"}]})";
// The same cards as kHand, with var on the first and third. The third has an empty var yet is
// expected to count as a joker, so the presence of the field decides, not its text.
constexpr const char* kJokerHand =
    R"({"cards":[{"rank":"ace","type":"heart","var":"1"},{"rank":"ten","type":"spade"},)"
    R"({"rank":"two","type":"club","var":""}]})";

// Half a turn about the y axis; a card that has not turned stays at zero.
constexpr Vec3 kFaceUp{0.f, 180.f, 0.f};

// With both flags false the sprites change at once, and two seconds later the cards still have not
// turned. Assigning also hides the seen mark and the view button.
TEST_F(SeatCards, FacesComeFromTheAtlasByTypeAndRank) {
    Place(3, R"({"playerId":"p3"})");
    PlayerElements& seat = Seat(3);
    seat.seenGO->SetActive(true);
    seat.viewCardButton->SetActive(true);
    seat.AssignCards(Event(kHand), 0, false, false);
    EXPECT_EQ(seat.localCardsImage[0]->sprite, "card:heart-ace");
    EXPECT_EQ(seat.localCardsImage[1]->sprite, "card:spade-ten");
    EXPECT_EQ(seat.localCardsImage[2]->sprite, "card:club-two");
    EXPECT_FALSE(seat.seenGO->ActiveSelf());
    EXPECT_FALSE(seat.viewCardButton->ActiveSelf());
    Seconds(2);
    for (ViewElement* card : seat.cardMainPanel) {
        EXPECT_EQ(card->LocalEulerAngles(), (Vec3{})) << "set without turning";
    }
}

// A missing card list and an empty one are both ignored, even with both flags true. The seen mark
// staying active shows that nothing else on the seat was touched.
TEST_F(SeatCards, EntryWithoutCardsOrWithAnEmptyHandLeavesTheCards) {
    Place(3, R"({"playerId":"p3"})");
    PlayerElements& seat = Seat(3);
    seat.seenGO->SetActive(true);
    seat.AssignCards(Event(R"({"chips":"5"})"), 0, true, true);
    seat.AssignCards(Event(R"({"cards":[]})"), 0, false, false);
    EXPECT_TRUE(seat.seenGO->ActiveSelf());
    EXPECT_EQ(seat.localCardsImage[0]->sprite, seat.defaultCardSprite);
}

// One card is too few for the three places. The first sprite is still the default after the
// exception, so the check comes before any change. The second call has a full hand but is refused
// for its second argument, 2.
TEST_F(SeatCards, AShortHandIsRefusedBeforeAnythingChanges) {
    Place(3, R"({"playerId":"p3"})");
    EXPECT_THROW(Seat(3).AssignCards(Event(R"({"cards":[{"rank":"ace","type":"heart"}]})"), 0,
                                     true, true),
                 std::out_of_range);
    EXPECT_EQ(Seat(3).localCardsImage[0]->sprite, Seat(3).defaultCardSprite);
    EXPECT_THROW(Seat(3).AssignCards(Event(kHand), 2, true, true), std::out_of_range);
}

// Types outside the turning group, including an empty one, leave the cards unturned. In every row
// the scale must be back to one after three seconds.
TEST_F(SeatCards, TurningByTableType) {
    const struct {
        const char* type;
        bool turns;
    } kCases[] = {{"limit", true},          {"nolimit", true},           {"private", true},
                  {"OLC", true},            {"variation_limit", true},   {"variation_nolimit", true},
                  {"tournament", false},    {"", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        table->tableType = c.type;
        Place(1, R"({"playerId":"p1"})");
        // The same seat serves all rows, so it is reset to keep cards turned by one row from
        // affecting the next.
        Seat(1).ResetPlayer();
        Seat(1).AssignCards(Event(kHand), 0, true, true);
        Seconds(3);
        for (ViewElement* card : Seat(1).cardMainPanel) {
            EXPECT_EQ(card->LocalEulerAngles(), c.turns ? kFaceUp : Vec3{});
            EXPECT_EQ(card->LocalScale(), Vec3::One());
        }
    }
}

TEST_F(SeatCards, CardsPopInTurnWhenAnimated) {
    table->tableType = "limit";
    Place(2, R"({"playerId":"local-7"})");
    PlayerElements& seat = Seat(2);
    seat.AssignCards(Event(kHand), 0, true, true);
    Seconds(1.5);  // turned at 1 s, then card k waits k * 0.1 s and grows for 0.5 s
    // At 1.5 s card 0 has been growing for 0.5 s, but card 2 waited 0.2 s and has grown for only
    // 0.3 s, so it is smaller.
    EXPECT_GT(seat.cardMainPanel[0]->LocalScale().x, seat.cardMainPanel[2]->LocalScale().x);
    Seconds(1.5);
    for (ViewElement* card : seat.cardMainPanel) {
        EXPECT_EQ(card->LocalEulerAngles(), kFaceUp);
        EXPECT_EQ(card->LocalScale(), Vec3::One());
    }

    // Seen again (a later response with the same cards): they stay face up and pop again.
    seat.AssignCards(Event(kHand), 0, true, true);
    Seconds(1.5);
    // A scale above one shows that the pop was repeated, while the angle shows that the cards did
    // not turn back.
    EXPECT_GT(seat.cardMainPanel[0]->LocalScale().x, 1.f);
    EXPECT_EQ(seat.cardMainPanel[0]->LocalEulerAngles(), kFaceUp);
}

// The joker marks stay hidden at 0.9 s and are visible at 1.1 s, on either side of the one-second
// turn. Showing them clears isVarCard, so the same marks are not revealed a second time.
TEST_F(SeatCards, JokersAreRevealedOnceWhenTheFirstCardHasTurned) {
    table->tableType = "variation_nolimit";
    Place(4, R"({"playerId":"p4"})");
    PlayerElements& seat = Seat(4);
    seat.AssignCards(Event(kJokerHand), 0, true, false);
    EXPECT_EQ(seat.isVarCard, (std::array<bool, 3>{true, false, true}));
    Seconds(0.9);
    EXPECT_FALSE(seat.jokerCardsGO[0]->ActiveSelf());
    Seconds(0.2);
    EXPECT_TRUE(seat.jokerCardsGO[0]->ActiveSelf());
    EXPECT_FALSE(seat.jokerCardsGO[1]->ActiveSelf());
    EXPECT_TRUE(seat.jokerCardsGO[2]->ActiveSelf());
    EXPECT_EQ(seat.isVarCard, (std::array<bool, 3>{false, false, false}));
    Seconds(3);
    EXPECT_EQ(seat.cardMainPanel[1]->LocalScale(), Vec3::One());

    // Jokers announced after the cards were seen are still shown.
    seat.ResetPlayer();
    // The first assignment has no jokers and does not turn the cards. The second brings the marks
    // for the same hand, and they must still appear.
    seat.AssignCards(Event(kHand), 0, false, false);
    seat.AssignCards(Event(kJokerHand), 0, true, false);
    Seconds(1.1);
    EXPECT_TRUE(seat.jokerCardsGO[0]->ActiveSelf());
}

TEST_F(SeatCards, DelayedAssignmentWaitsTwoSecondsOnItsOwnCopy) {
    table->tableType = "limit";
    Place(0, R"({"playerId":"p0"})");
    {
        TableEvent event = Event(kHand);
        Seat(0).AssignCardsAfterDelay(event, 0, true, false);
    }
    // Checks at 1.9 s and 2.1 s enclose the two-second delay. The last one, at 3.3 s, leaves time
    // for the one-second turn that follows.
    Seconds(1.9);
    EXPECT_EQ(Seat(0).localCardsImage[0]->sprite, Seat(0).defaultCardSprite);
    Seconds(0.2);
    EXPECT_EQ(Seat(0).localCardsImage[0]->sprite, "card:heart-ace");
    Seconds(1.2);
    EXPECT_EQ(Seat(0).cardMainPanel[2]->LocalEulerAngles(), kFaceUp);
}

// The hand is read inside a later frame, so there is no caller to catch the exception. It must
// reach the handler instead of escaping from Seconds.
TEST_F(SeatCards, AShortHandShownLaterIsReportedWithoutStoppingTheFrame) {
    std::vector<std::string> errors;
    engine.SetErrorHandler([&errors](const char*, const std::exception& e) { errors.emplace_back(e.what()); });
    Place(0, R"({"playerId":"p0"})");
    Seat(0).AssignCardsAfterDelay(Event(R"({"cards":[{"rank":"ace","type":"heart"}]})"), 0, true,
                                  false);
    EXPECT_NO_THROW(Seconds(2.5));
    // Exactly one error means that the failed assignment is not tried again on later frames.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Seat(0).localCardsImage[0]->sprite, Seat(0).defaultCardSprite);
}

// AutoViewCards turns the cards even with a type that is not in the turning group of
// TurningByTableType. The check at 1.1 s comes just after the one-second turn.
TEST_F(SeatCards, ShowTurnsCardsWhateverTheTableType) {
    table->tableType = "something-else";
    Place(0, R"({"playerId":"p0"})");
    Seat(0).AutoViewCards();
    Seconds(1.1);
    for (ViewElement* card : Seat(0).cardMainPanel) EXPECT_EQ(card->LocalEulerAngles(), kFaceUp);
}

}  // namespace
}  // namespace kp::test
