/*
 * Exercises the game manager that the fixture has already made: toasts, language, chip counts, the
 * check for a login on another device, profile pictures, start-up, push, analytics and the loading
 * overlay. Making the manager does part of the start-up work, and tests call Start themselves when
 * they need its timers and services. Time moves only through Frames and Seconds, which also
 * deliver Http answers, so a result is checked after the frames it needs. Expected effects are
 * read from the fakes, the store, the active scene and the debug log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <utility>

#include "BackendFixture.h"
#include "backend/AnalyticsManager.h"
#include "backend/LoadingCanvas.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"

namespace kp::test {
namespace {

using GameManagerTest = BackendFixture;

// Times are multiples of half a second, the frame length Seconds uses, so they are hit exactly.
// tooSoon must not exceed inTime.
struct ToastCase {
  bool isLong;
  double tooSoon;   // seconds after the first toast: the second is dropped
  double inTime;    // seconds after the first toast: the third is shown
};

class ToastGuardTest : public BackendFixture, public testing::WithParamInterface<ToastCase> {};

TEST_P(ToastGuardTest, AToastDuringTheGuardIsDroppedNotQueued) {
  const ToastCase& c = GetParam();
  gm->ShowToast("first", c.isLong);
  Seconds(c.tooSoon);
  gm->ShowToast("dropped", false);
  Seconds(c.inTime - c.tooSoon);
  // Falls exactly on the end of the guard, 2 s for a short toast and 3 s for a long one, so the
  // guard must be over at that moment and not just after it.
  gm->ShowToast("after", false);
  // Long enough for a toast that had been queued instead of dropped to appear.
  Seconds(5);
  // The fake records 3 for a long toast and 2 for a short one.
  const int code = c.isLong ? 3 : 2;
  EXPECT_EQ(fakes->toast->shown,
            (std::vector<FakeToast::Shown>{{"first", code}, {"after", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Guards, ToastGuardTest,
                         testing::Values(ToastCase{false, 1.5, 2.0}, ToastCase{true, 2.5, 3.0},
                                         ToastCase{false, 0.0, 2.0}));

TEST_F(GameManagerTest, LanguageConverterPicksTextAndFontBySetting) {
  ViewElement& root = scenes.ActiveScene()->Root();
  Label& plain = root.CreateChild("plain").AddComponent<Label>();
  Label& rich = root.CreateChild("rich").AddComponent<Label>();
  plain.font = rich.font = "latin";
  rich.richText = true;

  gm->LanguageConverter(plain, "fgUnh", "English");
  EXPECT_EQ(plain.text, "English");
  EXPECT_EQ(plain.font, "latin");

  // 1 selects Hindi. The label's richText flag then decides which of the two Hindi fonts it gets.
  store.SetInt("Language", 1);
  gm->LanguageConverter(plain, "fgUnh", "English");
  gm->LanguageConverter(rich, "fgUnh", "English");
  EXPECT_EQ(plain.text, "fgUnh");
  EXPECT_EQ(plain.font, "hindi-plain");
  EXPECT_EQ(rich.font, "hindi-rich");

  store.SetInt("Language", 0);
  gm->LanguageConverter(rich, "fgUnh", "English");
  EXPECT_EQ(rich.text, "English");
  // Returning to English changes the text only; the label keeps the font it was given for Hindi.
  EXPECT_EQ(rich.font, "hindi-rich");
}

// Reads the number out of a formatted label by dropping all but digits and minus signs, so "1,234"
// gives 1234. A text with neither gives -1, which would break the rising order that the caller
// checks.
std::int64_t Digits(const std::string& text) {
  std::string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
               [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  return digits.empty() ? -1 : std::stoll(digits);
}

TEST_F(GameManagerTest, CountChipsShowsStartRisesAndEndsExactlyOnTarget) {
  Label& label = scenes.ActiveScene()->Root().CreateChild("pot").AddComponent<Label>();
  // A marker value: the total must stay at 5 while the count runs and change only once it has
  // finished.
  gm->tempTotalAmountOnTable = 5;
  gm->CountChips(0, 1000, label, 12345);
  // The start value is shown by the call itself, before a frame has passed.
  EXPECT_EQ(label.text, NumberFormat::FormatNumberOnTable(0));
  std::vector<std::int64_t> shown;
  // The limit of 120 frames, two seconds, makes a count that never arrives fail instead of hang.
  for (int frame = 0; frame < 120 && label.text != NumberFormat::FormatNumberOnTable(1000); ++frame) {
    EXPECT_EQ(gm->tempTotalAmountOnTable, 5);
    Frames(1);
    shown.push_back(Digits(label.text));
  }
  EXPECT_EQ(label.text, NumberFormat::FormatNumberOnTable(1000));
  EXPECT_EQ(gm->tempTotalAmountOnTable, 1000);
  // More than 30 frames is over half a second, and the middle value must lie strictly between the
  // ends, so a jump straight to the target would fail.
  EXPECT_GT(shown.size(), 30u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_GT(shown[shown.size() / 2], 0);
  EXPECT_LT(shown[shown.size() / 2], 1000);
}

TEST_F(GameManagerTest, CountChipsSinglePlayerCountsDownInTheCompactFormOnly) {
  Label& label = scenes.ActiveScene()->Root().CreateChild("chips").AddComponent<Label>();
  // Half a second is 30 frames at the default step; 40 leaves some to spare.
  gm->chipCountDuration = 0.5f;
  gm->CountChipsSinglePlayer(250000, 1000, label);
  EXPECT_EQ(label.text, NumberFormat::FormatNumber(250000));
  Frames(40);
  EXPECT_EQ(label.text, NumberFormat::FormatNumber(1000));
  // Unlike CountChips, this count leaves the table's total alone.
  EXPECT_EQ(gm->tempTotalAmountOnTable, 0);
}

TEST_F(GameManagerTest, CountsReachTheEdgesOfTheChipRange) {
  Label& label = scenes.ActiveScene()->Root().CreateChild("pot").AddComponent<Label>();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // A short way at the very top, then the whole range up and down. The distance between the limits
  // does not fit in 64 signed bits, so a plain integer subtraction would overflow.
  for (auto [prev, target] : {std::pair{kMax - 5, kMax}, std::pair{kMin, kMax}, std::pair{kMax, kMin}}) {
    gm->CountChips(prev, target, label);
    for (int frame = 0; frame < 70; ++frame) {
      // Near the top every step rounds to the limit in single precision; none may wrap.
      if (prev == kMax - 5) {
        // As a float, the limit rounds up to 2^63, one past the largest value, so a step has to be
        // clamped before it becomes an integer again.
        ASSERT_EQ(label.text, NumberFormat::FormatNumberOnTable(kMax)) << frame;
      }
      Frames(1);
    }
    EXPECT_EQ(label.text, NumberFormat::FormatNumberOnTable(target));
    EXPECT_EQ(gm->tempTotalAmountOnTable, target);
  }
}

TEST_F(GameManagerTest, ACountEndsWithItsLabel) {
  ViewElement& pot = scenes.ActiveScene()->Root().CreateChild("pot");
  gm->CountChips(0, 1000, pot.AddComponent<Label>());
  Frames(10);
  pot.Destroy();
  // Runs far past the point where the count would have ended. Had it outlived its label, it would
  // have written to a destroyed object or set the total to 1000.
  Frames(100);
  EXPECT_EQ(gm->tempTotalAmountOnTable, 0);
}

TEST_F(GameManagerTest, TheLastCountToFinishWins) {
  Label& label = scenes.ActiveScene()->Root().CreateChild("pot").AddComponent<Label>();
  gm->CountChips(0, 1000, label);
  Frames(30);
  // The first count is half a second in by now. It must keep the duration it started with: if it
  // took over the shorter one it would end at once, and the second count's 50 would be left
  // standing.
  gm->chipCountDuration = 0.25f;
  gm->CountChips(0, 50, label);
  Frames(120);
  EXPECT_EQ(label.text, NumberFormat::FormatNumberOnTable(1000));
  EXPECT_EQ(gm->tempTotalAmountOnTable, 1000);
}

// Adds helpers for the periodic question to the server about which device the player is logged in
// on.
class DeviceCheckTest : public BackendFixture {
 protected:
  // Gathers pointers into the fake's request list afresh on each call, in the order sent, so the
  // last one is the newest check.
  std::vector<const FakeHttp::Request*> Checks() const {
    std::vector<const FakeHttp::Request*> found;
    for (const auto& r : http.requests)
      if (r.url.find("/checkUserMultiLogin") != std::string::npos) found.push_back(&r);
    return found;
  }
  // Answers the newest check with an encrypted body, as the manager expects, then steps one frame
  // so that the pump delivers it. It returns void because ASSERT macros need that, and a failed
  // ASSERT leaves only this helper, not the test.
  void Answer(const std::string& deviceId, const std::string& status = "success") {
    ASSERT_FALSE(Checks().empty());
    http.Succeed(Checks().back()->id, Encrypt(R"({"status":")" + status +
                                              R"(","response":{"deviceId":")" + deviceId + "\"}}"));
    Frames(1);
  }
};

TEST_F(DeviceCheckTest, SendsNothingBeforeALogin) {
  gm->Start();
  // Time enough for two checks, had a player been logged in.
  Seconds(12);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DeviceCheckTest, RunsEveryFiveSecondsFromFiveSecondsAfterStart) {
  gm->localPlayerID = "p1";
  gm->Start();
  gm->Start();  // a second start must not start a second timer
  Seconds(4.5);
  EXPECT_TRUE(Checks().empty());
  // Ten half-second steps make exactly 5 s, so the check is due in this very frame.
  Seconds(0.5);
  ASSERT_EQ(Checks().size(), 1u);
  // Skips the four characters of "?id="; the rest of the address is the encrypted query.
  const std::string query = Checks()[0]->url.substr(Checks()[0]->url.find("?id=") + 4);
  EXPECT_EQ(gm->security->Decrypt(query), R"({"playerId":"p1"})");
  Seconds(4.5);
  EXPECT_EQ(Checks().size(), 1u);
  Seconds(0.5);
  EXPECT_EQ(Checks().size(), 2u);
}

TEST_F(DeviceCheckTest, OnlyAConfirmedDeviceIsSentBackOnAnotherDevicesLogin) {
  gm->localPlayerID = "p1";
  gm->Start();
  Seconds(5);
  // No answer has yet named this device, so a foreign id is not taken for a takeover and the
  // player stays put.
  Answer("another-device");
  EXPECT_EQ(scenes.ActiveName(), "LoadingScene");
  EXPECT_TRUE(fakes->toast->shown.empty());

  Seconds(5);
  // Naming this device arms the check; from here on a foreign id in a successful answer means
  // another login.
  Answer(fakes->device->uniqueId);
  EXPECT_TRUE(gm->canDeviceCheck);

  Seconds(5);
  // A foreign id under an error status must neither log the player out nor disarm the check.
  Answer("another-device", "error");
  EXPECT_TRUE(gm->canDeviceCheck);

  // Set to 1 so that the reset to 0 at logout can be seen.
  store.SetFloat("Facebook", 1.f);
  Seconds(5);
  Answer("another-device");
  EXPECT_FALSE(gm->canDeviceCheck);
  EXPECT_TRUE(Logged("Another Device"));
  EXPECT_EQ(fakes->toast->shown,
            (std::vector<FakeToast::Shown>{
                {"Sorry! You've been kicked out.As you've logged in from another device", 2}}));
  EXPECT_EQ(store.GetFloat("Facebook", 1.f), 0.f);
  EXPECT_EQ(scenes.ActiveName(), "LoginScene");
}

TEST_F(DeviceCheckTest, AFailedCheckIsIgnored) {
  gm->localPlayerID = "p1";
  gm->Start();
  Seconds(5);
  http.Fail(Checks().back()->id, "timeout");
  Frames(1);
  EXPECT_TRUE(fakes->toast->shown.empty());
  Seconds(5);
  // A failure must not end the timer: the next check still goes out at 10 s.
  EXPECT_EQ(Checks().size(), 2u);
}

struct ImageNameCase {
  const char* index;
  const char* file;  // empty: refused
};

class ImageNameTest : public BackendFixture, public testing::WithParamInterface<ImageNameCase> {};

TEST_P(ImageNameTest, NamesOnlyFilesInsideTheDataFolder) {
  const auto path = gm->ImageName(GetParam().index);
  // An empty expected name stands for refusal, which the manager reports as an empty path.
  if (*GetParam().file == '\0') {
    EXPECT_TRUE(path.empty()) << path;
  } else {
    EXPECT_EQ(path, folder / GetParam().file);
  }
}

// The file number is 23 minus the index: 0 gives 23, 7 gives 16 and -1 gives 24. Text that is not
// wholly an integer is refused, down to a trailing space, and so is a number too large to hold,
// which keeps path parts out of the name.
INSTANTIATE_TEST_SUITE_P(Indexes, ImageNameTest,
                         testing::Values(ImageNameCase{"0", "profile_image_23.png"},
                                         ImageNameCase{"23", "profile_image_0.png"},
                                         ImageNameCase{"7", "profile_image_16.png"},
                                         ImageNameCase{"-1", "profile_image_24.png"},
                                         ImageNameCase{"", ""},
                                         ImageNameCase{"../../etc/passwd", ""},
                                         ImageNameCase{"/etc/passwd", ""},
                                         ImageNameCase{"1/../../x", ""},
                                         ImageNameCase{"3 ", ""},
                                         ImageNameCase{"3.5", ""},
                                         ImageNameCase{"99999999999999999999", ""}));

TEST_F(GameManagerTest, LoadImagesCOShowsOnlyPngOrJpegFiles) {
  Image& image = scenes.ActiveScene()->Root().CreateChild("avatar").AddComponent<Image>();
  // The length is given because the data contains zero bytes, at which the string would otherwise
  // end. It is the PNG signature and the start of the header chunk, with width 0x40 (64) and
  // height 0x20 (32) as big-endian numbers.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20", 24);
  std::ofstream(gm->ImageName("3"), std::ios::binary) << png;
  // The file exists under a .png name, so only a look at its content can reject it.
  std::ofstream(gm->ImageName("4"), std::ios::binary) << "<html>not found</html>";

  EXPECT_FALSE(gm->LoadImagesCO(image, "5"));
  EXPECT_TRUE(Logged("Profile Image not found : 5"));
  EXPECT_FALSE(gm->LoadImagesCO(image, "4"));
  EXPECT_TRUE(Logged("Image error downloaded : 4"));
  // Failed loads must leave the image as it was, here without a picture.
  EXPECT_EQ(image.picture, nullptr);
  EXPECT_FALSE(gm->LoadImagesCO(image, "../3"));

  ASSERT_TRUE(gm->LoadImagesCO(image, "3"));
  EXPECT_TRUE(Logged("Image already downloaded : 3"));
  ASSERT_NE(image.picture, nullptr);
  EXPECT_EQ(image.picture->width, 64);
  EXPECT_EQ(image.picture->height, 32);
  EXPECT_EQ(image.picture->bytes.size(), png.size());
}

TEST_F(GameManagerTest, StartUpAsksThePlatformAndStartsTheServices) {
  // Holds before Start is called: the fixture's MakeGameManager has already done this part.
  EXPECT_EQ(fakes->device->targetFrameRate, 60);
  EXPECT_TRUE(fakes->device->screenNeverSleeps);
  EXPECT_EQ(fakes->socialLogin->initCalls, 1);
  // Hiding the game for the login dialog stops game time, and showing it again brings back normal
  // speed.
  fakes->socialLogin->onGameShown(false);
  EXPECT_EQ(engine.TimeScale(), 0.f);
  fakes->socialLogin->onGameShown(true);
  EXPECT_EQ(engine.TimeScale(), 1.f);
  // Set before the pending callback runs, so that the callback finds the login service ready and
  // activates it.
  fakes->socialLogin->initialized = true;
  fakes->socialLogin->pendingInit();
  EXPECT_EQ(fakes->socialLogin->activations, 1);

  gm->Start();
  EXPECT_TRUE(fakes->ads->initialized);
  Seconds(0.5);
  // The revocation comes one second after Start, not at once, so it is checked on both sides of
  // that moment.
  EXPECT_EQ(fakes->ads->consentRevocations, 0);
  Seconds(0.5);
  EXPECT_EQ(fakes->ads->consentRevocations, 1);
  EXPECT_EQ(fakes->permissions->requested,
            std::vector<std::string>{"android.permission.READ_PHONE_STATE"});
  ASSERT_TRUE(fakes->push->started);
  EXPECT_EQ(fakes->push->started->appId, "push-app");
  EXPECT_FALSE(fakes->push->started->promptOnStart);
  EXPECT_FALSE(fakes->push->started->openLinksInApp);
  // "0" stands for no subscription yet.
  EXPECT_EQ(gm->pushNotificationID, "0");
}

TEST_F(GameManagerTest, PushPermissionAndSubscriptionReachTheGlobalState) {
  gm->Start();
  // The id is in place before the prompt is answered, because accepting is what makes the manager
  // read it.
  fakes->push->subscriptionId = "sub-1";
  fakes->push->AnswerPrompt(true);
  EXPECT_EQ(gm->pushNotificationID, "sub-1");
  EXPECT_EQ(fakes->toast->shown,
            (std::vector<FakeToast::Shown>{{"Thanks for accepting notifications!", 2}}));
  fakes->push->ChangeSubscription("sub-2");
  EXPECT_EQ(gm->pushNotificationID, "sub-2");
  // Waits out the guard of the thank-you toast, or the notification's toast would be dropped.
  Seconds(3);
  fakes->push->OpenNotification("Your bonus is ready");
  EXPECT_EQ(fakes->toast->shown.back(), (FakeToast::Shown{"Your bonus is ready", 2}));
}

TEST_F(GameManagerTest, ADeniedPromptSaysWhereToTurnNotificationsOn) {
  gm->Start();
  fakes->push->AnswerPrompt(false);
  EXPECT_EQ(gm->pushNotificationID, "0");
  EXPECT_EQ(fakes->toast->shown,
            (std::vector<FakeToast::Shown>{
                {"Notifications not accepted. You can turn them on later under your device "
                 "settings.", 2}}));
}

TEST_F(GameManagerTest, AnalyticsEventsFlowOnlyOnceTheServiceIsReady) {
  // There is no analytics object yet, and logging must cope with that.
  gm->LogMessage("Before Wrapper");
  context.MakeAnalytics();
  EXPECT_EQ(&context.MakeAnalytics(), context.analytics);
  gm->LogMessage("Before Ready");
  ASSERT_TRUE(fakes->analytics->pendingCheck);
  fakes->analytics->pendingCheck(true, "Available");
  // The positive answer has arrived but readiness takes effect in the next frame, so this event is
  // dropped like the two before it.
  gm->LogMessage("Same Frame");
  Frames(1);
  EXPECT_TRUE(context.analytics->IsReady());
  EXPECT_TRUE(fakes->analytics->collectionEnabled);
  EXPECT_EQ(fakes->analytics->userId, fakes->device->uniqueId);
  EXPECT_EQ(fakes->analytics->sessionTimeoutSeconds, 1800);
  gm->LogMessage("Loading Complete");
  context.analytics->CustomeEvents("Purchase", "{}");
  // An empty object is recorded as no parameter, while a filled one goes under "data", rewritten
  // without its spaces.
  context.analytics->CustomeEvents("Purchase", R"({ "Store" : "GooglePlay" })");
  EXPECT_EQ(fakes->analytics->events,
            (std::vector<FakeAnalytics::Event>{{"Loading Complete", "", ""},
                                               {"Purchase", "", ""},
                                               {"Purchase", "data", R"({"Store":"GooglePlay"})"}}));
}

TEST_F(GameManagerTest, AnalyticsStaysQuietWhenItsDependenciesAreMissing) {
  context.MakeAnalytics();
  // After a negative answer, two frames pass so that a late change to ready would show.
  fakes->analytics->pendingCheck(false, "UnavailableMissing");
  Frames(2);
  gm->LogMessage("Bonus Claimed");
  EXPECT_FALSE(context.analytics->IsReady());
  EXPECT_TRUE(fakes->analytics->events.empty());
}

TEST_F(GameManagerTest, AContextKeepsItsFirstProcessWideObjects) {
  GameManagerSettings other;
  other.versionNumber = "9.9";
  // Later settings are ignored in full: the same manager comes back with its version unchanged.
  EXPECT_EQ(&context.MakeGameManager(other), gm);
  EXPECT_NE(gm->versionNumber, "9.9");
  EXPECT_EQ(&context.MakeURL(), url);
}

// The arguments of one LoadingState call and which of the two panels must be visible after it.
struct OverlayCase {
  bool isActive;
  bool tip;
  bool withTip;
  bool withoutTip;
};

class LoadingStateTest : public BackendFixture, public testing::WithParamInterface<OverlayCase> {};

TEST_P(LoadingStateTest, ShowsThePanelTheCallAsksFor) {
  const OverlayCase& c = GetParam();
  LoadingCanvas& overlay = *gm->loadingCanvas;
  EXPECT_FALSE(overlay.IsShown());
  // Starts with the panel without a tip showing, so the second call must also hide what it does
  // not want instead of only showing the other.
  overlay.LoadingState(true, false);
  overlay.LoadingState(c.isActive, c.tip);
  EXPECT_EQ(overlay.loadingGO.Get()->ActiveSelf(), c.withTip);
  EXPECT_EQ(overlay.loadingGOWithoutTip.Get()->ActiveSelf(), c.withoutTip);
}

INSTANTIATE_TEST_SUITE_P(States, LoadingStateTest,
                         testing::Values(OverlayCase{true, false, false, true},
                                         OverlayCase{true, true, true, false},
                                         OverlayCase{false, false, false, false},
                                         OverlayCase{false, true, false, false}));

// The cycle has five steps: no dots, one, two, three, then none again. Hence "Loading" stands
// twice in a row where the cycle wraps.
TEST_F(GameManagerTest, LoadingTextStepsEveryFifthOfASecondAndPausesWhileHidden) {
  LoadingCanvas& overlay = *gm->loadingCanvas;
  Label& text = *overlay.loadingGOWithoutTip.Get()->Find("LoadingText")->GetComponent<Label>();
  overlay.LoadingState(true, false);
  // The first entry is the text right after showing, before time has passed.
  std::vector<std::string> seen{text.text};
  for (int i = 0; i < 5; ++i) {
    Frames(1, 0.2f);
    seen.push_back(text.text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Loading.", "Loading..", "Loading...",
                                            "Loading", "Loading"}));
  Frames(1, 0.2f);
  EXPECT_EQ(text.text, "Loading.");
  overlay.LoadingState(false, false);
  // A full second hidden would be five steps; the text must not move.
  Frames(5, 0.2f);
  EXPECT_EQ(text.text, "Loading.");
  overlay.LoadingState(true, false);
  // Showing the overlay takes the next step at once, without a frame, and carries on from where it
  // paused.
  EXPECT_EQ(text.text, "Loading..");
}

}  // namespace
}  // namespace kp::test
