/*
 * Seats players by handing JSON records to the fixture's Place or straight to UpdateDetailsUI,
 * then reads back what the seat shows and stores. One record can reach three places: the seat
 * itself, the shared table controls and gm, and the last two follow it when its playerId is the
 * local player's, "local-7". A seat builds up state over successive records, so most tests place a
 * player first and then send a smaller record to see what changes and what stays. Later tests
 * cover what happens outside records: picture answers, the chat bubble, emptying a seat and
 * resetting it.
 */
#include <fstream>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TableFixture.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "table/WireText.h"

namespace kp::test {
namespace {

using SeatDetails = TableFixture;

// Gives the starting state the other tests build on. A seat's localPosition is its index written
// as text, the seats share one table object, and the winner animation is already armed although no
// game has been played.
TEST_F(SeatDetails, SceneStartsWithEverySeatEmpty) {
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Players& record = view.players->_players[i];
        EXPECT_EQ(record.localPosition, std::to_string(i));
        EXPECT_FALSE(record.playerPanelObject->ActiveSelf());
        EXPECT_FALSE(Seat(i).chatHeadPanel->ActiveSelf());
        EXPECT_EQ(Seat(i).tElements, table);
        EXPECT_EQ(Seat(i).timerColorSliderImage->color, Seat(i).normalColor);
        EXPECT_TRUE(Seat(i).playWinnerAnimation);
    }
}

TEST_F(SeatDetails, LocalPlayersRecordFillsSeatAndTableControls) {
    // The values arrive as text, and the spellings are mixed on purpose: "TRUE" and "true" both
    // count as true. The position "3" differs from seat index 2, so a seat that stored its own
    // index instead of the sent value would fail.
    Place(2, R"({"playerId":"local-7","maxBlind":"4","forceDeduct":"3","maxTimer":"15.5",
                 "chips":"123456","forcesideshow":"12","position":"3","sittingTable":"true",
                 "amount":"2000","facebook":"0","isActive":"TRUE","isBlind":"true","dealer":"1",
                 "name":"Ravi Kumar","tempname":"-1"})");
    PlayerElements& seat = Seat(2);
    EXPECT_TRUE(seat.isLocalPlayer);
    EXPECT_EQ(seat.playerID, "local-7");
    EXPECT_EQ(table->maxNumberOfBlind, "4");
    EXPECT_EQ(table->maxNumberOfBlindText->text, "4");
    EXPECT_EQ(table->forceDeduct, 3);
    EXPECT_EQ(gm->forceDeduct, 3);
    EXPECT_EQ(table->forceDeductText->text, "3");
    EXPECT_FLOAT_EQ(seat.maxTimer, 15.5f);
    EXPECT_EQ(seat.chips, "123456");
    EXPECT_EQ(seat.previousChips, "123456");
    // The label is shortened while the stored chips keep their full digits: 123456 / 100000 =
    // 1.23456, shown with two decimals as 1.23L.
    EXPECT_EQ(seat.chipsText->text, "1.23L");
    EXPECT_EQ(gm->localPlayerChips, 123456);
    EXPECT_EQ(table->forceSideShowCountText->text, "12");
    EXPECT_EQ(gm->localPlayerForceSideshow, 12);
    EXPECT_EQ(seat.position, "3");
    EXPECT_TRUE(seat.sittingTable);
    EXPECT_EQ(table->amount, 2000);
    EXPECT_EQ(table->tempAmount, 2000);
    // The same number is kept twice as an integer for calculation and shown twice with a thousands
    // separator.
    EXPECT_EQ(table->chaalAmountText->text, "2,000");
    EXPECT_EQ(table->chaalNONAmountText->text, "2,000");
    EXPECT_TRUE(seat.isActive);
    EXPECT_TRUE(seat.isBlind);
    EXPECT_TRUE(gm->isBlind);
    EXPECT_TRUE(seat.isDealer);
    EXPECT_TRUE(seat.dealerGO->ActiveSelf());
    // A "0" for facebook makes this a guest, so the label is the prefix plus the first three
    // letters of "Ravi Kumar". The tempname "-1" stands for no chosen name.
    EXPECT_EQ(seat.nameText->text, "KSM_Rav");
    EXPECT_TRUE(seat.playerPanelGO->ActiveSelf());
}

// A guest is shown by the start of his name whatever name he chose; a social-login player by
// the name he chose, else by his first name.
TEST_F(SeatDetails, SeatNameByLoginKindAndChosenName) {
    struct Case {
        const char* facebook;
        const char* tempname;
        const char* shown;
    };
    // The four pairs cover both login kinds with and without a chosen name. With "Asha Rani Devi",
    // a guest gets KSM_ plus "Ash" in both cases, while a social-login player gets "Asha", cut at
    // the first space, until "Raja" replaces it.
    for (const Case c : {Case{"0", "-1", "KSM_Ash"}, Case{"0", "Raja", "KSM_Ash"},
                         Case{"1", "-1", "Asha"}, Case{"1", "Raja", "Raja"}}) {
        SCOPED_TRACE(std::string(c.facebook) + " " + c.tempname);
        Place(3, std::string(R"({"playerId":"p3","name":"Asha Rani Devi","facebook":")") +
                     c.facebook + R"(","tempname":")" + c.tempname + R"("})");
        EXPECT_EQ(Seat(3).nameText->text, c.shown);
    }
}

TEST_F(SeatDetails, OtherPlayersRecordLeavesTableControlsAndCanKeepTheChipsLabel) {
    Place(0, R"({"playerId":"p1","chips":"500","position":"1"})");
    const std::string shownLimit = table->maxNumberOfBlindText->text;
    // The last argument is false, so the chips are stored without refreshing their label. The
    // other fields are ones that would change the table if this were the local player.
    Seat(0).UpdateDetailsUI(Event(R"({"chips":"9000","maxBlind":"9","forceDeduct":"8",
                                      "amount":"700","forcesideshow":"5"})"),
                            0, false);
    EXPECT_FALSE(Seat(0).isLocalPlayer);
    EXPECT_EQ(Seat(0).chips, "9000");
    // The seat now holds 9000, yet both previousChips and the label stay at the 500 of the record
    // before, so the old figure remains available while the label is held back.
    EXPECT_EQ(Seat(0).previousChips, "500");
    EXPECT_EQ(Seat(0).chipsText->text, "500");
    EXPECT_EQ(Seat(0).amount, "700");
    EXPECT_EQ(table->maxNumberOfBlindText->text, shownLimit);
    EXPECT_EQ(table->forceDeduct, 0);
    // Still 1 rather than 700: the stake went into the seat's own amount as text and left the
    // table's integer alone.
    EXPECT_EQ(table->amount, 1);
    EXPECT_EQ(gm->localPlayerChips, 0);
    EXPECT_EQ(gm->localPlayerForceSideshow, 0);
}

TEST_F(SeatDetails, MissingFieldsKeepWhatTheSeatHad) {
    Place(1, R"({"playerId":"p2","chips":"800","position":"4","isBlind":"true","dealer":"1"})");
    // A field that is absent means "unchanged", not "empty" or "false". The blind and dealer marks
    // therefore survive a record that speaks of nothing but the amount.
    Seat(1).UpdateDetailsUI(Event(R"({"amount":"50"})"), 0, true);
    EXPECT_EQ(Seat(1).playerID, "p2");
    EXPECT_EQ(Seat(1).chips, "800");
    EXPECT_EQ(Seat(1).position, "4");
    EXPECT_TRUE(Seat(1).isBlind);
    EXPECT_TRUE(Seat(1).dealerGO->ActiveSelf());
    // Taking the dealer mark away needs an explicit "0".
    Seat(1).UpdateDetailsUI(Event(R"({"dealer":"0"})"), 0, true);
    EXPECT_FALSE(Seat(1).dealerGO->ActiveSelf());
}

TEST_F(SeatDetails, VariationChoiceMarksTheChooser) {
    Place(2, R"({"playerId":"local-7"})");
    Place(3, R"({"playerId":"p3"})");
    // The same record goes to the local seat and to another one. Afterwards the table's selection
    // canvas is open, and the mark that someone is choosing sits on seat 3 but not on the local
    // seat.
    Seat(2).UpdateDetailsUI(Event(R"({"variation":"1"})"), 0, true);
    Seat(3).UpdateDetailsUI(Event(R"({"variation":"1"})"), 0, true);
    EXPECT_TRUE(table->selectVariationCanvas->ActiveSelf());
    EXPECT_FALSE(Seat(2).selectingVariationGO->ActiveSelf());
    EXPECT_TRUE(Seat(3).selectingVariationGO->ActiveSelf());
    Seat(3).UpdateDetailsUI(Event(R"({"variation":"0"})"), 0, true);
    EXPECT_FALSE(Seat(3).selectingVariationGO->ActiveSelf());
}

TEST_F(SeatDetails, MalformedValuesEndTheUpdateWithAnError) {
    Place(2, R"({"playerId":"local-7"})");
    // Whole numbers must fill the entire text: a fraction, an exponent, a leading space, trailing
    // letters, a lone minus sign and an empty string are all refused. The twenty-digit chips value
    // is well formed but too large even for 64 bits. Booleans are words, so "1" is refused for
    // sittingTable although "1" is how the dealer field says yes.
    const struct {
        const char* entry;
        bool updateChipsText;
    } kCases[] = {
        {R"({"chips":"12.5"})", true},  {R"({"chips":""})", true},
        {R"({"chips":"1e3"})", true},   {R"({"chips":" 12"})", true},
        {R"({"amount":"abc"})", true},  {R"({"forceDeduct":"3x"})", true},
        {R"({"forcesideshow":"-"})", true},
        {R"({"chips":"99999999999999999999"})", true},
        {R"({"maxTimer":"fast"})", true}, {R"({"isBlind":"yes"})", true},
        {R"({"sittingTable":"1"})", true}, {R"({"isActive":""})", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.entry);
        EXPECT_THROW(Seat(2).UpdateDetailsUI(Event(c.entry), 0, c.updateChipsText),
                     WireValueError);
    }
    // The index names an entry within the event. One entry makes index 1 too high, and an empty
    // event has no index 0 either; both raise a different error from a bad value.
    EXPECT_THROW(Seat(2).UpdateDetailsUI(Event(R"({"chips":"5"})"), 1, true), std::out_of_range);
    EXPECT_THROW(Seat(2).UpdateDetailsUI(Event(""), 0, true), std::out_of_range);
}

TEST_F(SeatDetails, ProfilePictureByLoginKind) {
    Place(3, R"({"playerId":"p3","facebook":"0","profile":"4"})");
    EXPECT_FALSE(Seat(3).isFacebook);
    // Nothing has been put in the picture cache here, so the guest falls back to the default
    // sprite and no request goes out.
    EXPECT_EQ(Seat(3).profileImage->sprite, table->defaultSprite);
    EXPECT_TRUE(fakes->socialLogin->graphRequests.empty());

    // This record carries no playerId. The request path below is built from the "p3" the seat kept
    // from its first record.
    Seat(3).UpdateDetailsUI(Event(R"({"facebook":"1","profile":"-1"})"), 0, true);
    EXPECT_TRUE(Seat(3).isFacebook);
    ASSERT_EQ(fakes->socialLogin->graphRequests.size(), 1u);
    EXPECT_EQ(fakes->socialLogin->graphRequests[0].first,
              "/p3/picture?type=square&height=128&width=128");

    GraphResult failed;
    failed.error = "no network";
    // The answer is delivered by calling the stored callback by hand. An error must leave the seat
    // without a picture rather than with an empty one.
    fakes->socialLogin->graphRequests[0].second(failed);
    EXPECT_EQ(Seat(3).profileImage->picture, nullptr);

    GraphResult answer;
    answer.image = {0x89, 'P', 'N', 'G'};
    // The same callback is called a second time, now with data. The bytes are kept as received,
    // and the blurred image behind shares that picture instead of holding another.
    fakes->socialLogin->graphRequests[0].second(answer);
    ASSERT_NE(Seat(3).profileImage->picture, nullptr);
    EXPECT_EQ(Seat(3).profileImage->picture->bytes, answer.image);
    EXPECT_EQ(Seat(3).profileImageBlur->picture, Seat(3).profileImage->picture);
}

// A guest's or bot's record names one of the stock pictures: the seat wears it once it is in
// the picture cache, and the silhouette while it is not.
TEST_F(SeatDetails, GuestWearsTheStockPictureItsRecordNames) {
    // The length is passed explicitly because the data contains zero bytes; without it the string
    // would end at the first of them.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x60\x08\x06\0\0\0\0\0\0\0", 33);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the seat looks for it.
    std::ofstream(fakes->device->PersistentDataPath() / "profile_image_19.png", std::ios::binary) << png;
    Place(3, R"({"playerId":"bot_5","facebook":"0","profile":"4"})");
    ASSERT_NE(Seat(3).profileImage->picture, nullptr);
    // The record says 4 and the file is numbered 19, so the profile value is mapped to a stock
    // picture and is not itself the file number.
    EXPECT_EQ(Seat(3).profileImage->picture->name, "profile_image_19.png");
    ASSERT_NE(Seat(3).profileImageBlur->picture, nullptr);
    EXPECT_EQ(Seat(3).profileImageBlur->picture->name, "profile_image_19.png");

    Place(1, R"({"playerId":"bot_6","facebook":"0","profile":"7"})");
    EXPECT_EQ(Seat(1).profileImage->picture, nullptr) << "not cached: the silhouette";
    EXPECT_EQ(Seat(1).profileImage->sprite, table->defaultSprite);
}

// Two ways an answer comes late: the seat was kept beyond the table scene (it must not show a
// picture outside the table), or it went with the scene (the answer must not reach it; under
// AddressSanitizer a write to the gone seat fails here).
TEST_F(SeatDetails, PictureAnsweredAfterTheTableWasLeftChangesNothing) {
    Place(3, R"({"playerId":"p3","facebook":"1","profile":"-1"})");
    Place(4, R"({"playerId":"p4","facebook":"1","profile":"-1"})");
    ASSERT_EQ(fakes->socialLogin->graphRequests.size(), 2u);
    // The reference stays usable after the scene change because its owner is carried over on the
    // next line. Seat 4 gets no such treatment and goes with the scene.
    PlayerElements& kept = Seat(3);
    scenes.DontDestroyOnLoad(kept.Owner());
    scenes.LoadImmediately("MainMenuScene");
    GraphResult answer;
    answer.image = {1, 2, 3};
    fakes->socialLogin->graphRequests[0].second(answer);
    EXPECT_EQ(kept.profileImage->picture, nullptr);
    EXPECT_EQ(kept.profileImageBlur->picture, nullptr);
    // No expectation follows, since there is no seat left to inspect; getting through the call is
    // the check.
    fakes->socialLogin->graphRequests[1].second(answer);
}

TEST_F(SeatDetails, ChatBubbleShowsFiveSecondsFromTheLatestLine) {
    Place(1, R"({"playerId":"p1"})");
    Seat(1).DisplayChatHead("hello");
    EXPECT_TRUE(Seat(1).chatHeadPanel->ActiveSelf());
    EXPECT_EQ(Seat(1).chatText->text, "hello");
    Seconds(3);
    // Replaces the text and restarts the five seconds. The first line would have ended at 5 s; the
    // check at 7.5 s still finds the bubble, and at 8.1 s, just past 3 + 5, it is gone.
    Seat(1).DisplayChatHead("again");
    Seconds(4.5);
    EXPECT_TRUE(Seat(1).chatHeadPanel->ActiveSelf());
    EXPECT_EQ(Seat(1).chatText->text, "again");
    Seconds(0.6);
    EXPECT_FALSE(Seat(1).chatHeadPanel->ActiveSelf());
}

TEST_F(SeatDetails, RemovePlayerEmptiesTheSeatAndForgetsTheLocalMark) {
    Place(2, R"({"playerId":"local-7","chips":"900","position":"0","isBlind":"true",
                 "dealer":"1","sittingTable":"true","isActive":"true","name":"Me"})");
    Seat(2).cardsGO->SetActive(true);
    // The seat is emptied through its state object, the way a game would do it, after being filled
    // with nearly every mark it can carry.
    Controller(2).notSittingState.NotSitting(false);
    PlayerElements& seat = Seat(2);
    EXPECT_FALSE(seat.playerPanelGO->ActiveSelf());
    EXPECT_TRUE(seat.playerInviteGO->ActiveSelf()) << "an empty seat is a place to sit";
    EXPECT_FALSE(seat.isLocalPlayer || seat.isDealer || seat.sittingTable || seat.isActive ||
                 seat.isBlind || seat.isFacebook);
    // Joining the four texts gives an empty string only if each one is empty.
    EXPECT_EQ(seat.playerID + seat.chips + seat.position + seat.amount, "");
    EXPECT_EQ(seat.nameText->text, "");
    EXPECT_EQ(seat.chipsText->text, "");
    EXPECT_FALSE(seat.cardsGO->ActiveSelf());
    EXPECT_FALSE(seat.dealerGO->ActiveSelf());

    // Without an id the seat cannot know it is the local player's again, so the 5 chips stay out
    // of gm, which keeps the 900 from before the seat was emptied. A record naming "local-7"
    // brings the mark back.
    seat.UpdateDetailsUI(Event(R"({"chips":"5"})"), 0, true);
    EXPECT_FALSE(seat.isLocalPlayer);
    EXPECT_EQ(gm->localPlayerChips, 900);
    seat.UpdateDetailsUI(Event(R"({"playerId":"local-7"})"), 0, true);
    EXPECT_TRUE(seat.isLocalPlayer);
}

TEST_F(SeatDetails, ResetPlayerReturnsTheViewToBeforeAGame) {
    Place(4, R"({"playerId":"p4","maxTimer":"20","dealer":"1"})");
    PlayerElements& seat = Seat(4);
    // Switches on what a finished game can leave visible, so that the reset has something to undo.
    // The dealer mark needs no line here because the placing record set it.
    for (ViewElement* e : {seat.seenGO, seat.packGO, seat.winGO, seat.winGO_Particles,
                           seat.acceptSideShowGO, seat.turnAmountGo, seat.glowImageGO,
                           seat.winnerTextGO, seat.jokerCardsGO[1]}) {
        e->SetActive(true);
    }
    seat.giftButton->SetActive(false);
    seat.cardMainPanel[0]->SetLocalEulerAngles({0.f, 180.f, 0.f});
    seat.localCardsImage[0]->sprite = "card:heart-ace";
    seat.isVarCard = {true, false, true};
    seat.playWinnerAnimation = false;
    seat.timerSlider->SetMaxValue(7.f);  // the ring as a last turn left it
    seat.timerSlider->SetValue(6.f);

    seat.ResetPlayer();
    for (ViewElement* e : {seat.dealerGO, seat.seenGO, seat.packGO, seat.winGO,
                           seat.winGO_Particles, seat.acceptSideShowGO, seat.turnAmountGo,
                           seat.glowImageGO, seat.winnerTextGO, seat.jokerCardsGO[1]}) {
        EXPECT_FALSE(e->ActiveSelf()) << e->Name();
    }
    EXPECT_TRUE(seat.giftButton->ActiveSelf());
    EXPECT_EQ(seat.cardMainPanel[0]->LocalEulerAngles(), (Vec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(seat.localCardsImage[0]->sprite, seat.defaultCardSprite);
    EXPECT_EQ(seat.isVarCard, (std::array<bool, 3>{false, false, false}));
    EXPECT_TRUE(seat.playWinnerAnimation);
    // The maximum comes back from the maxTimer of 20 in the record, not from the 7 the slider was
    // left with.
    EXPECT_FLOAT_EQ(seat.timerSlider->MaxValue(), 20.f) << "the seat's own turn time";
    EXPECT_FLOAT_EQ(seat.timerSlider->Value(), 0.f);
    // Zero size and half a turn is the pose from which the winner text later grows and turns
    // upright, so a reset must restore it or the next win would start from a finished animation.
    EXPECT_EQ(seat.winnerTextImage->LocalScale(), (Vec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(seat.winnerTextImage->LocalEulerAngles(), (Vec3{0.f, 0.f, 180.f}));
    EXPECT_EQ(seat.forceSSGO->LocalScale(), (Vec3{0.f, 0.f, 0.f}));
}

}  // namespace
}  // namespace kp::test
