// The slots scene driven through its buttons with a fake HTTP and a manual clock: stake and
// spin-count bounds, the reels turned to the server's cards, the series and its ends, and
// answers the reels cannot show.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "backend/BackendFixture.h"
#include "backend/URL.h"
#include "lobby/AudioManager.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "scenes/SlotsScene.h"
#include "slots/SlotsManager.h"

namespace kp::test {
namespace {

constexpr std::int64_t kMillion = 1'000'000;

// Builds the reply to a spin before encryption. Chips and win amount are strings in the JSON, so a
// test can also pass text that is not a number. Each card but the first brings its own comma, so
// an empty list stays valid.
std::string Answer(const std::string& status, const std::vector<std::string>& cards,
                          const std::string& chips, const std::string& win = "0",
                          const std::string& rank = "") {
  std::string list;
  for (const auto& c : cards) list += (list.empty() ? "\"" : ",\"") + c + "\"";
  return "{\"status\":\"" + status + "\",\"responseMessage\":\"getSlots\",\"response\":{\"cards\":[" +
         list + "],\"chips\":\"" + chips + "\",\"winAmount\":\"" + win + "\",\"rank\":\"" + rank + "\"}}";
}

// Fixture that runs the real scene. Open prepares the player and loads it, AnswerSpin replies to
// the newest spin request, and outcomes gathers what onSpinFinished reports. Between these the
// tests move time on with Frames and Seconds.
class SlotsTest : public BackendFixture {
 protected:
  void Open(std::int64_t chips, std::int64_t maxStake = 100 * kMillion) {
    AudioManager::Make(context);
    gm->localPlayerID = "p1";
    // The chips, the stake limit and the pay table are in place before the scene loads, because
    // its first texts and button states depend on them.
    gm->localPlayerChips = chips;
    gm->maxSlotsChaalAmount = maxStake;
    gm->slotPair = "2";
    gm->slotColor = "4";
    gm->slotSeq = "6";
    gm->slotPureSeq = "25";
    gm->slotTrail = "40";
    SlotsScene::Register(scenes, context, [this](SlotsManager& s) { outcomes.clear(); (void)s; });
    scenes.LoadImmediately("SlotsScene");
    slots = SlotsScene::Find(scenes);
    ASSERT_NE(slots, nullptr);
    slots->onSpinFinished = [this](const SlotsSpinOutcome& o) { outcomes.push_back(o); };
    Frames(1);
  }

  // Picks the spins out by their address, since other backend calls may be in the same list. The
  // order of sending is kept, so back() is the newest spin. Calling back() needs at least one spin
  // to have been sent.
  std::vector<FakeHttp::Request> SpinRequests() const {
    std::vector<FakeHttp::Request> out;
    for (const auto& r : http.requests)
      if (r.url.find("/getSlots?id=") != std::string::npos) out.push_back(r);
    return out;
  }

  // The stake the last spin request asked for.
  std::string LastStake() const {
    const std::string u = SpinRequests().back().url;
    // The data travels encrypted behind ?id=, and the 4 skips those four characters. The amount is
    // handed back as text, so it is compared digit by digit.
    JsonDocument doc = JsonDocument::Parse(gm->security->Decrypt(u.substr(u.find("?id=") + 4)));
    return doc.Root()["amount"].ScalarText();
  }

  void AnswerSpin(const std::string& plain) {
    const auto pending = SpinRequests();
    ASSERT_FALSE(pending.empty());
    // Encrypted like a server's reply, so the answer passes through the same decryption as in
    // play.
    http.Succeed(pending.back().id, Encrypt(plain));
  }

  // In this order: spin count down and up, stake down and up, maximum, spin, auto spin. The menu
  // button is left out because it has to stay usable when these seven are not.
  std::vector<bool> Usable() const {
    std::vector<bool> out;
    for (Button* b : {slots->spinDecreaseButton, slots->spinIncreaseButton,
                      slots->betAmountDecreaseButton, slots->betAmountIncreaseButton,
                      slots->maxButton, slots->spinButton, slots->autoSpinButton})
      out.push_back(b->interactable);
    return out;
  }

  std::vector<std::string> Strips() const {
    return {slots->slot1->sprite, slots->slot2->sprite, slots->slot3->sprite};
  }

  SlotsManager* slots = nullptr;
  std::vector<SlotsSpinOutcome> outcomes;
};

TEST_F(SlotsTest, TheSceneStartsOnTheAceWithThePayTableAndTheStartingValues) {
  Open(100 * kMillion);
  // 0.923 is the ace's place on the strip, the same value RankPosition gives for it.
  EXPECT_FLOAT_EQ(slots->slot1->textureOffset.y, 0.923f);
  EXPECT_EQ(slots->numberOfSpinsText->text, "10");
  EXPECT_EQ(slots->betAmountText->text, NumberFormat::FormatNumberOnTable(kMillion));
  EXPECT_EQ(slots->chipsText->text, NumberFormat::FormatNumberOnTable(100 * kMillion));
  EXPECT_EQ((std::vector<std::string>{slots->pairText->text, slots->colorText->text,
                                      slots->seqText->text, slots->pureSeqText->text,
                                      slots->trailText->text}),
            (std::vector<std::string>{"2x", "4x", "6x", "25x", "40x"}));
  EXPECT_FALSE(slots->betAmountDecreaseButton->interactable);
  EXPECT_TRUE(slots->spinButton->interactable);

  // The pay table slides in and out on its button.
  slots->SlideInfo();
  // Gives the slide time to finish before its state is read.
  Frames(30);
  EXPECT_EQ(slots->slideAnim->StateName(), "slidein");
  slots->SlideInfo();
  Frames(30);
  EXPECT_EQ(slots->slideAnim->StateName(), "default");
}

TEST_F(SlotsTest, BelowTheStartingStakeOnlyTheMenuButtonWorks) {
  // One chip short of the starting stake, the largest balance that is still too small.
  Open(kMillion - 1);
  EXPECT_EQ(Usable(), std::vector<bool>(7, false));
  EXPECT_TRUE(slots->menuButton->interactable);
  // Click returns false on a button that is not usable, and no request may follow from it.
  EXPECT_FALSE(slots->spinButton->Click());
  EXPECT_TRUE(SpinRequests().empty());
}

// The stake is set to start directly, so a case can begin at a value that doubling from a million
// does not reach, such as 1,500,000.
struct StakeCase {
  const char* name;
  std::int64_t chips, maxStake, start;
  std::string presses;  // u: up, d: down, m: max
  std::vector<std::int64_t> stakes;  // after each press
  bool upUsable, downUsable;
};

class StakeTest : public SlotsTest, public testing::WithParamInterface<StakeCase> {};

TEST_P(StakeTest, StakeButtonsKeepTheStakeWithinItsBounds) {
  const StakeCase& c = GetParam();
  Open(c.chips, c.maxStake);
  // Set without a button press, so the texts and button states catch up with the first press. Each
  // case therefore needs at least one, and stakes.back() below relies on that too.
  slots->betAmount = c.start;
  std::vector<std::int64_t> stakes;
  for (char p : c.presses) {
    if (p == 'u') slots->IncreaseChips();
    if (p == 'd') slots->DecreaseChips();
    if (p == 'm') slots->MaxCall();
    stakes.push_back(slots->betAmount);
  }
  EXPECT_EQ(stakes, c.stakes);
  EXPECT_EQ(slots->betAmountIncreaseButton->interactable, c.upUsable);
  EXPECT_EQ(slots->betAmountDecreaseButton->interactable, c.downUsable);
  EXPECT_EQ(slots->betAmountText->text, NumberFormat::FormatNumberOnTable(stakes.back()));
}

// Half of this plus one is 2^62; doubled it would be 2^63, one more than the type can hold, so the
// maximum has to be taken without doing that sum.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// The upper bound is the smaller of the stake limit and the chips: with a limit of five million
// the stake goes 1, 2, 4 and then 5 million, not 8. At the lower end 1,500,000 halves to 750,000,
// which is raised to a million and turns the down button off. Halving two million lands exactly on
// the minimum and leaves that button usable, though another press changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Bounds, StakeTest,
    testing::Values(
        StakeCase{"DoublingStopsAtTheMaximum", 100 * kMillion, 5 * kMillion, kMillion, "uuu",
                  {2 * kMillion, 4 * kMillion, 5 * kMillion}, false, true},
        StakeCase{"DoublingStopsAtTheChips", 3 * kMillion, 100 * kMillion, kMillion, "uu",
                  {2 * kMillion, 3 * kMillion}, false, true},
        StakeCase{"MaximumIsTheChipsWhenFewer", 3 * kMillion + 7, 100 * kMillion, kMillion, "m",
                  {3 * kMillion + 7}, false, true},
        StakeCase{"DoublingNearThe64BitLimitTakesTheMaximum", kMost, kMost, kMost / 2 + 1, "u",
                  {kMost}, false, true},
        StakeCase{"HalvingBelowTheMinimumRaisesToIt", 100 * kMillion, 100 * kMillion,
                  1'500'000, "d", {kMillion}, true, false},
        StakeCase{"HalvingToTheMinimumLeavesDownUsable", 100 * kMillion, 100 * kMillion,
                  kMillion, "udd", {2 * kMillion, kMillion, kMillion}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotsTest, SpinCountRunsFromOneToFifty) {
  Open(100 * kMillion);
  // The count starts at 10, so 40 presses reach 50 and the last five must do nothing.
  for (int i = 0; i < 45; ++i) slots->IncreaseSpin();
  EXPECT_EQ(slots->numberOfSpins, 50);
  EXPECT_FALSE(slots->spinIncreaseButton->interactable);
  // Calls the method directly, past the disabled button, so the bound has to hold in the method as
  // well.
  slots->IncreaseSpin();
  EXPECT_EQ(slots->numberOfSpinsText->text, "50");
  EXPECT_TRUE(slots->spinDecreaseButton->interactable);
  // From 50 the count reaches 1 after 49 presses; the other eleven must not take it lower.
  for (int i = 0; i < 60; ++i) slots->DecreaseSpin();
  EXPECT_EQ(slots->numberOfSpins, 1);
  EXPECT_EQ(slots->numberOfSpinsText->text, "1");
  EXPECT_FALSE(slots->spinDecreaseButton->interactable);
  EXPECT_TRUE(slots->spinIncreaseButton->interactable);
}

TEST(SlotsReelTest, EachRankHasItsPositionAndOthersNone) {
  const char* ranks[] = {"ace", "two", "three", "four", "five", "six", "seven",
                         "eight", "nine", "ten", "jack", "queen", "king"};
  // The ranks lie 0.923 apart, from the ace at 0.923 to the king at 13 * 0.923 = 11.999.
  for (int k = 1; k <= 13; ++k)
    EXPECT_FLOAT_EQ(SlotsManager::RankPosition(ranks[k - 1]), 0.923f * static_cast<float>(k))
        << ranks[k - 1];
  // Zero is the position of no rank, so it can mark an unknown one; the empty strip name does the
  // same for an unknown suit.
  EXPECT_FLOAT_EQ(SlotsManager::RankPosition("knight"), 0.f);
  EXPECT_FLOAT_EQ(SlotsManager::RankPosition(""), 0.f);
  EXPECT_EQ(SlotsManager::SuitStrip("club"), "reel:club");
  EXPECT_EQ(SlotsManager::SuitStrip("star"), "");
}

TEST_F(SlotsTest, ASpinTurnsEachReelThirteenMoreThanTheLastAndShowsTheServersResult) {
  Open(100 * kMillion);
  ASSERT_TRUE(slots->spinButton->Click());
  EXPECT_EQ(LastStake(), "1000000");
  // The buttons are locked from the click until the reels have stopped, so a second spin or a
  // changed stake cannot get in between.
  EXPECT_EQ(Usable(), std::vector<bool>(7, false));
  EXPECT_NE(std::find(fakes->audio->playing.begin(), fakes->audio->playing.end(), "slot-roll"),
            fakes->audio->playing.end());
  AnswerSpin(Answer("success", {"heart-ace", "spade-king", "club-ten"}, "101000000", "2000000", "Pair"));
  Seconds(7);
  // A spin adds 13 to the turn and then the card's own position: 13 + 0.923 for the ace. The turns
  // add up from spin to spin, so the two in the second spin stands at 26 + 2 * 0.923 = 27.846.
  EXPECT_FLOAT_EQ(slots->card1Offset, 13.f + 0.923f);
  EXPECT_FLOAT_EQ(slots->slot2->textureOffset.y, 13.f + 11.999f);
  EXPECT_FLOAT_EQ(slots->slot3->textureOffset.y, 13.f + 9.23f);
  EXPECT_EQ(Strips(), (std::vector<std::string>{"reel:heart", "reel:spade", "reel:club"}));
  EXPECT_EQ(slots->winnerText->text, "You Won " + NumberFormat::FormatNumberOnTable(2 * kMillion));
  EXPECT_EQ(slots->winningTextPro->text, "Pair");
  // The total shown is the one in the server's answer.
  EXPECT_EQ(slots->chipsText->text, NumberFormat::FormatNumberOnTable(101 * kMillion));
  EXPECT_TRUE(slots->winningParticle.front()->ActiveSelf());
  EXPECT_EQ(Usable(), std::vector<bool>(7, true));
  EXPECT_EQ(std::find(fakes->audio->playing.begin(), fakes->audio->playing.end(), "slot-roll"),
            fakes->audio->playing.end());

  ASSERT_TRUE(slots->spinButton->Click());
  // The winning effect goes out as soon as the next spin starts, before it is known how that one
  // ends.
  EXPECT_FALSE(slots->winningParticle.front()->ActiveSelf());
  AnswerSpin(Answer("lose", {"diamond-two", "heart-five", "spade-nine"}, "100000000"));
  Seconds(7);
  EXPECT_FLOAT_EQ(slots->slot1->textureOffset.y, 26.f + 1.846f);
  EXPECT_EQ(slots->winnerText->text, "Better luck next time!");
  EXPECT_EQ(gm->localPlayerChips, 100 * kMillion);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].won);
  EXPECT_FALSE(outcomes[1].won);
}

// How a series of three ends: each case does something during the first spin.
struct SeriesCase {
  const char* name;
  int spinsAsked;  // requests sent in all
  // At most one of these is set in a case; with none, the series runs until its spins are used up.
  bool stopPressed, fewChips, refused, transportFails, sceneLeft;
};

class SeriesTest : public SlotsTest, public testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesTest, TheSeriesStops) {
  const SeriesCase& c = GetParam();
  Open(100 * kMillion);
  while (slots->numberOfSpins > 3) slots->DecreaseSpin();
  ASSERT_TRUE(slots->autoSpinButton->Click());
  EXPECT_EQ(slots->spinButtonImage->text, "STOP");
  EXPECT_TRUE(slots->spinButton->interactable);
  // During a series the spin button serves as the stop button. The press comes while the first
  // request is still open, so that spin is finished and no second one is sent.
  if (c.stopPressed) {
    ASSERT_TRUE(slots->spinButton->Click());
  }
  if (c.sceneLeft) {
    // After this slots may point to a manager that is gone, so the later lines look at sceneLeft
    // before they use it. The open request has to be cancelled, or its answer would come for a
    // scene that has been left.
    slots->OpenMainMenu();
    Frames(2);
    EXPECT_TRUE(http.requests.back().cancelled);
  } else if (c.transportFails) {
    http.Fail(SpinRequests().back().id, "connection refused");
  } else if (c.refused) {
    AnswerSpin("{\"status\":\"error\",\"popupMessageBody\":\"Not enough chips\",\"response\":[]}");
  } else {
    // 999999 is one less than the stake of a million, so the next spin cannot be paid for.
    AnswerSpin(Answer("lose", {"heart-two", "spade-four", "club-nine"}, c.fewChips ? "999999" : "99000000"));
  }
  // Much longer than one spin takes, so a series that should have stopped but did not would have
  // sent its next request by now.
  Seconds(30);
  // Answers the spins after the first. With three asked this runs twice, and in the other cases
  // not at all.
  for (int i = 1; i < c.spinsAsked && !c.sceneLeft; ++i) {
    AnswerSpin(Answer("lose", {"heart-two", "spade-four", "club-nine"}, "98000000"));
    Seconds(10);
  }
  EXPECT_EQ(static_cast<int>(SpinRequests().size()), c.spinsAsked);
  // The order of the tests matters: slots is not followed once the scene has been left.
  EXPECT_FALSE(slots && !c.sceneLeft && slots->isPlayingAutoBet);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SeriesTest,
    testing::Values(SeriesCase{"RunsOutOfSpins", 3, false, false, false, false, false},
                    SeriesCase{"OnThePlayersPress", 1, true, false, false, false, false},
                    SeriesCase{"OnTooFewChips", 1, false, true, false, false, false},
                    SeriesCase{"OnARefusal", 1, false, false, true, false, false},
                    SeriesCase{"OnAFailedRequest", 1, false, false, false, true, false},
                    SeriesCase{"WhenTheSceneIsLeft", 1, false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotsTest, AFailedRequestLeavesOnlyTheMenu) {
  Open(100 * kMillion);
  ASSERT_TRUE(slots->spinButton->Click());
  http.Fail(SpinRequests().back().id, "connection refused");
  Seconds(8);
  // A request that fails altogether leaves the buttons locked, unlike a refusal or an unusable
  // answer, after which the player can spin again.
  EXPECT_EQ(Usable(), std::vector<bool>(7, false));
  EXPECT_TRUE(slots->menuButton->interactable);
  ASSERT_FALSE(fakes->toast->shown.empty());
  EXPECT_EQ(fakes->toast->shown.back().message, "Oh Snap! Something went wrong :(");
  EXPECT_EQ(fakes->toast->shown.back().durationCode, 3);
}

struct BrokenCase {
  const char* name;
  std::string answer;
};

class BrokenAnswerTest : public SlotsTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenAnswerTest, ReelsStopOnTheNeutralFaceAndTheChipsStayConfirmed) {
  Open(100 * kMillion);
  ASSERT_TRUE(slots->spinButton->Click());
  AnswerSpin(GetParam().answer);
  Seconds(8);
  // The neutral face goes on all three reels, even when just one card is bad, so no half result is
  // shown.
  EXPECT_EQ(Strips(), std::vector<std::string>(3, SlotsManager::kNeutralStrip));
  // Some of these answers carry 99000000 chips. An answer that cannot be used as a whole must not
  // change the balance, nor may the stake be taken off.
  EXPECT_EQ(gm->localPlayerChips, 100 * kMillion);
  EXPECT_EQ(slots->chipsText->text, NumberFormat::FormatNumberOnTable(100 * kMillion));
  EXPECT_EQ(Usable(), std::vector<bool>(7, true));
  ASSERT_EQ(outcomes.size(), 1u);
  // Tells a spin without a usable answer from one that was simply lost.
  EXPECT_FALSE(outcomes[0].answered);
  EXPECT_FALSE(fakes->toast->shown.empty());

  // The next spin shows cards again.
  ASSERT_TRUE(slots->spinButton->Click());
  AnswerSpin(Answer("lose", {"heart-two", "spade-four", "club-nine"}, "99000000"));
  Seconds(8);
  EXPECT_EQ(Strips(), (std::vector<std::string>{"reel:heart", "reel:spade", "reel:club"}));
}

// One defect in each row. Eleven is not a rank, as jack follows ten, and star is not a suit; the
// cards beside them are good. 12abc has to be rejected as a whole and not read as 12. The refusal
// has no response part at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswerTest,
    testing::Values(
        BrokenCase{"MissingCards", Answer("lose", {"heart-two"}, "99000000")},
        BrokenCase{"UnknownRank", Answer("lose", {"heart-two", "heart-eleven", "club-ace"}, "99000000")},
        BrokenCase{"UnknownSuit", Answer("lose", {"heart-two", "star-ace", "club-ace"}, "99000000")},
        BrokenCase{"RewardNotANumber", Answer("success", {"heart-two", "spade-two", "club-ace"}, "99000000", "lots")},
        BrokenCase{"ChipsDoNotParse", Answer("lose", {"heart-two", "spade-four", "club-ace"}, "12abc")},
        BrokenCase{"Refused", "{\"status\":\"error\",\"popupMessageBody\":\"Invalid stake\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kp::test
