// The daily bonus, its chest and the rewarded video with a fake HTTP, fake services and a
// manual clock; the sponsor card that stands for the ad service on the desktop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/BackendFixture.h"
#include "lobby/BonusPanel.h"
#include "lobby/SponsorCardAds.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

// Puts a BonusPanel into the active scene on top of the backend fixture's fake HTTP and services.
// A test triggers a request, answers it with AnswerLast and reads the panel, the player's totals
// in `gm` and the fakes.
class BonusTest : public BackendFixture {
 protected:
  // The player's state is set before Build, so the panel finds it when it starts. The 1000 chips
  // and 1 forced sideshow are the base of the sums checked below. The default of `lastbonus`, the
  // full interval, stands for no running countdown.
  void Open(float lastbonus = BonusPanel::kInterval) {
    gm->localPlayerID = "p1";
    gm->localPlayerChips = 1000;
    gm->localPlayerForceSideshow = 1;
    gm->lastbonusTime = lastbonus;
    panel = &BonusPanel::Build(scenes.ActiveScene()->Root(), context);
    panel->now = [] { return std::time_t{1797576751}; };  // Friday, 18 December 2026 06:52:31 UTC
    Frames(1);
  }

  // Answers the newest request, so one must have been made. The text is encrypted as the panel
  // expects it, and one frame is run before the result is checked.
  void AnswerLast(const std::string& plain) {
    http.Succeed(http.requests.back().id, Encrypt(plain));
    Frames(1);
  }

  bool IsOpen(ViewElement* popup) const { return popup->GetComponent<Animator>()->GetBool("isopen"); }
  std::string LastToast() const { return fakes->toast->shown.empty() ? "" : fakes->toast->shown.back().message; }

  BonusPanel* panel = nullptr;
};

TEST_F(BonusTest, ARefusedClaimRunsTheCountdownFromTheServersTime) {
  Open();
  EXPECT_EQ(panel->bonusTimerText->text, "Bonus");
  ASSERT_TRUE(panel->bonusTimerButton->Click());
  EXPECT_NE(http.requests.back().url.find("/dailyReward?id="), std::string::npos);
  // The fraction is cut off: 3599.5 s shows as 59 min 59 s. The half second also keeps the label
  // steady over the few frames run here, each 1/60 s long.
  AnswerLast(R"({"status":"error","response":{"timediff":"3599.5"}})");
  EXPECT_EQ(LastToast(), "Wait for 00h:59m:59s");
  EXPECT_TRUE(panel->startBonusTimer);
  Frames(1);
  EXPECT_EQ(panel->bonusTimerText->text, "00h:59m:59s");
  EXPECT_FALSE(panel->bonusTimerButton->interactable);
  EXPECT_EQ(gm->localPlayerChips, 1000);
}

TEST_F(BonusTest, ARefusalWithNoTimeLeftLeavesTheBonusToClaim) {
  Open();
  panel->DailyBonus();
  // A refusal with nothing left to wait for must not start a countdown, or the button would be
  // locked for no reason.
  AnswerLast(R"({"status":"error","response":{"timediff":"0"}})");
  Frames(1);
  EXPECT_FALSE(panel->startBonusTimer);
  EXPECT_TRUE(panel->bonusTimerButton->interactable);
}

TEST_F(BonusTest, AClaimAddsTheServersAmountsAndRemindsInFourHours) {
  Open();
  fakes->push->subscriptionId = "dev-1";
  gm->pushNotificationID = "dev-1";
  panel->DailyBonus();
  AnswerLast(R"({"status":"success","response":{"reward":"5000","forcesideshow":"2"}})");
  // 1000 + 5000 chips, and below 1 + 2 forced sideshows.
  EXPECT_EQ(gm->localPlayerChips, 6000);
  EXPECT_EQ(gm->localPlayerForceSideshow, 3);
  // The countdown from the full interval has run for a frame since.
  EXPECT_TRUE(panel->startBonusTimer);
  EXPECT_NEAR(panel->bonusTimer, BonusPanel::kInterval, 0.05);
  EXPECT_NEAR(gm->lastbonusTime, BonusPanel::kInterval, 0.05);
  EXPECT_LT(gm->lastbonusTime, BonusPanel::kInterval) << "the marker of no countdown";
  EXPECT_TRUE(IsOpen(panel->bonusOpenGO));
  EXPECT_EQ(panel->tapToOpenBonus->chipsText->text, NumberFormat::FormatNumberOnTable(5000));
  ASSERT_EQ(fakes->push->posted.size(), 1u);
  const JsonDocument note = JsonDocument::Parse(fakes->push->posted.front());
  // Four hours after the panel's fixed clock: 06:52:31 becomes 10:52:31.
  EXPECT_EQ(note.Root()["send_after"].ScalarText(), "Friday, 18 December 2026 10:52:31");
  EXPECT_EQ(note.Root()["include_player_ids"][0].ScalarText(), "dev-1");
  EXPECT_EQ(note.Root()["contents"]["en"].ScalarText(), "Your bonus is ready. Click here to claim it.");
}

TEST_F(BonusTest, AClaimWithAmountsThatAreNotNumbersChangesNoTotal) {
  Open();
  panel->DailyBonus();
  // The second amount is valid, yet it must not be added either: the answer counts as a whole or
  // not at all.
  AnswerLast(R"({"status":"success","response":{"reward":"lots","forcesideshow":"2"}})");
  EXPECT_EQ(gm->localPlayerChips, 1000);
  EXPECT_EQ(gm->localPlayerForceSideshow, 1);
  EXPECT_FALSE(IsOpen(panel->bonusOpenGO));
}

TEST_F(BonusTest, TheChestThrowsTenChipsOnceAndHides) {
  Open();
  TapToOpenBonus& chest = *panel->tapToOpenBonus;
  ViewElement& parent = *chest.chipsPos->Parent();
  // The flying chips are added beside chipsPos, so the parent's child count tells how many are in
  // the air.
  const std::size_t before = parent.ChildCount();
  chest.CollectButtonOnCLick();
  Frames(1);
  EXPECT_EQ(parent.ChildCount(), before + 1) << "the first chip flies at once";
  Frames(30);  // 0.5 s
  // One at the start and one more every 0.1 s: 1 + 5 after half a second. The counter then stops
  // at 11, and by that time the chest is hidden.
  EXPECT_EQ(chest.chipCounter, 6);
  Frames(60);
  EXPECT_EQ(chest.chipCounter, 11);
  EXPECT_FALSE(chest.bonusGO->ActiveSelf());
  Seconds(2);
  EXPECT_EQ(parent.ChildCount(), before) << "a chip outlived its flight";
  chest.CollectButtonOnCLick();
  Seconds(1);
  EXPECT_EQ(parent.ChildCount(), before) << "a second press threw chips";
}

TEST_F(BonusTest, OnlyAVideoWatchedToItsEndAsksForTheReward) {
  Open();
  // Counted after Open, so requests made while the panel was set up do not matter.
  const std::size_t requests = http.requests.size();
  fakes->ads->Skip();
  EXPECT_EQ(http.requests.size(), requests);
  EXPECT_EQ(LastToast(), "You did not watch the entire video and should not be given a reward.");
  fakes->ads->Complete();
  ASSERT_EQ(http.requests.size(), requests + 1);
  EXPECT_NE(http.requests.back().url.find("/videoSeenReward?id="), std::string::npos);
  AnswerLast(R"({"status":"success","response":{"reward":"1000","forcesideshow":"1"}})");
  EXPECT_EQ(gm->localPlayerChips, 2000);
  EXPECT_TRUE(IsOpen(panel->videoSeenGO));

  // Hidden (another scene's turn), the panel hears of no video.
  panel->Owner().SetActive(false);
  fakes->ads->Complete();
  EXPECT_EQ(http.requests.size(), requests + 1);
}

TEST_F(BonusTest, NoVideoReadyShowsWhyAndLoadsAnother) {
  Open();
  // Opening the panel may already have loaded a video, so only the increase is checked.
  const int loads = fakes->ads->loads;
  panel->ShowRewardedVideo();
  EXPECT_EQ(fakes->ads->shows, 0);
  EXPECT_EQ(LastToast(), "Reward video not Available! Please try again later!");
  EXPECT_EQ(fakes->ads->loads, loads + 1);
}

TEST_F(BonusTest, TheSponsorCardCompletesOnlyWhenItsCountdownRanOut) {
  SponsorCardAds ads(engine, scenes);
  ads.Initialize();
  std::vector<std::string> heard;
  ads.Subscribe([&](std::string, std::string) { heard.push_back("completed"); },
                [&](std::string, std::string) { heard.push_back("skipped"); });
  EXPECT_FALSE(ads.IsReady());
  ads.Load();
  ads.Show();
  ASSERT_NE(ads.Card(), nullptr);
  // Show uses up what Load prepared, so each showing needs a Load of its own.
  EXPECT_FALSE(ads.IsReady()) << "ready again before it was loaded";
  ads.Card()->FindDeep("Skip")->GetComponent<Button>()->Click();
  Frames(1);
  EXPECT_EQ(ads.Card(), nullptr);

  ads.Load();
  ads.Show();
  // Stops one second before the end, where the card must still be up; the 1.5 s that follow pass
  // the end by half a second.
  Seconds(SponsorCardAds::kSeconds - 1);
  EXPECT_NE(ads.Card(), nullptr);
  EXPECT_EQ(ads.Card()->FindDeep("Countdown")->GetComponent<Label>()->text, "Reward in 1 s");
  Seconds(1.5);
  EXPECT_EQ(ads.Card(), nullptr);
  // One report for each showing: the skipped card must not complete later, nor the completed one
  // count as skipped.
  EXPECT_EQ(heard, (std::vector<std::string>{"skipped", "completed"}));
}

}  // namespace
}  // namespace kp::test
