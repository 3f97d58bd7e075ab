/*
 * Runs the bonus corner of the menu: a claim or a finished video sends a request, and the answer
 * moves the totals, the labels and the popups. The time left is shared through `lastbonusTime` of
 * the GameManager, which the panel reads once in Awake and writes back on every counting frame, so
 * the countdown outlives the panel. Amounts pass through RequireNumber before a total changes.
 * Build wires the elements to the panel and the chest, and has to place the waypoints before it
 * takes their positions.
 */
#include "lobby/BonusPanel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "backend/AnalyticsManager.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/URL.h"
#include "format/NumberFormat.h"
#include "format/WholeNumber.h"
#include "lobby/ViewParts.h"
#include "platform/core/Engine.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "wire/PlayerData.h"

namespace kp {

namespace {

using namespace ViewParts;

constexpr const char* kSomethingWrong = "Oh Snap! Something went wrong :(";

// Turns an amount of an answer into a number or throws, so that a malformed text stops the caller
// before it goes on. "2500" gives 2500, while "" and "12abc" throw with the field's name in the
// message.
std::int64_t RequireNumber(const std::string& text, const char* what) {
  const auto n = WholeNumber(text);
  if (!n) throw std::runtime_error(std::string(what) + " \"" + text + "\" is not a whole number");
  return *n;
}

void Show(Label* label, std::string text) {
  if (label) label->text = std::move(text);
}

}  // namespace

// ---------------------------------------------------------------- chest

void TapToOpenBonus::TakeWaypoints() {
  // Emptied first, so a second call replaces the path instead of appending to it.
  waypointsVector.clear();
  for (ViewElement* w : waypoints) waypointsVector.push_back(w->Position());
}

void TapToOpenBonus::CollectButtonOnCLick() { ThrowChip(); }

void TapToOpenBonus::ThrowChip() {
  // Calls 1 to 10 each throw a chip, and the 11th, about 1.0 s after the first, hides the chest
  // and ends the chain. The counter is not set back here, so a later press of the button throws
  // nothing more and just hides the chest again.
  if (++chipCounter > kChips) {
    if (bonusGO) bonusGO->SetActive(false);
    return;
  }
  // The next throw is booked before the check below, so a chest without a prefab or a start point
  // still counts to its end and gets hidden.
  Tweens::DelayedCall(Owner(), kStep, [this] { ThrowChip(); });
  if (!chipsPrefabGO || !chipsPos) return;
  ViewElement& chip = ViewElement::Instantiate(*chipsPrefabGO, *chipsPos->Parent());
  // The prefab is kept hidden, so the copy has to be switched on.
  chip.SetActive(true);
  chip.SetPosition(chipsPos->Position());
  Tweens::Scale(chip, 0.3f, 1.f);
  Tweens::DelayedCall(chip, 0.5f, [this] { context_.PlaySound("click"); });
  // The end of the flight needs just these two pointers, so it captures them and not the chest.
  ViewElement* pile = mainchipsPos;
  ViewElement* flying = &chip;
  Tweens::Path(chip, waypointsVector, 1.f, PathType::CatmullRom, 5)
      .SetEase(Ease::OutQuint)
      .OnComplete([pile, flying] {
        if (pile)
          Tweens::ShakeScale(*pile, 0.1f, 1.f, {10, 90.f, false, false}).OnComplete([pile] {
            // Chips land 0.1 s apart, so shakes can follow closely; setting the scale to 1 after
            // each keeps the pile from staying at an odd size.
            pile->SetLocalScale(1.f);
          });
        flying->Destroy();
      });
}

// ---------------------------------------------------------------- panel

BonusPanel::BonusPanel(GameContext& context) : context_(context) {}

void BonusPanel::Awake() {
  StartCountdown();
  RunEveryFrame([this] { Tick(); });
}

void BonusPanel::OnEnable() {
  adSubscription_ = context_.services.ads->Subscribe(
      [this](std::string n, std::string l) { RewardedAdCompletedHandler(n, l); },
      [this](std::string n, std::string l) { RewardedAdSkippedHandler(n, l); });
}

void BonusPanel::OnDisable() {
  // Zero stands for no subscription. Setting it back lets this run twice, which happens when a
  // hidden panel is destroyed, because OnDestroy calls it again.
  if (adSubscription_) context_.services.ads->Unsubscribe(adSubscription_);
  adSubscription_ = 0;
}

void BonusPanel::OnDestroy() {
  OnDisable();
  // The answers call back into this panel, so whatever is still under way has to end before the
  // panel goes. Ids stay in the list after their answer, so finished requests are cancelled here
  // too.
  for (HttpRequestId id : requests_) context_.http.Cancel(id);
}

void BonusPanel::StartCountdown() {
  const float left = context_.gameManager->lastbonusTime;
  // An exact comparison is enough because the marker is stored as the same constant. 14400 starts
  // no countdown, 14399 does. A stored value of 0 or less also sets the flag, but Tick then finds
  // no time left and shows the bonus as ready.
  startBonusTimer = left != kInterval;
  if (startBonusTimer) bonusTimer = left;
}

std::string BonusPanel::Countdown(float seconds) {
  // Time below zero counts as zero and fractions are cut off: 14399.9 becomes 14399 and shows
  // "03h:59m:59s". A full day, 86400, wraps to "00h:00m:00s".
  const auto whole = static_cast<long long>(std::floor(std::max(0.f, seconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%02lldh:%02lldm:%02llds", (whole / 3600) % 24, (whole / 60) % 60,
                whole % 60);
  return text;
}

void BonusPanel::Tick() {
  // The frame that takes the timer to zero or below still shows the countdown, with zeros, and
  // keeps the button off; the frame after it falls through to the ready state. The remaining time
  // is copied to the global state on each counting frame, so a panel made later goes on from
  // there.
  if (startBonusTimer && bonusTimer > 0) {
    bonusTimer -= GetEngine().DeltaTime();
    context_.gameManager->lastbonusTime = bonusTimer;
    Show(bonusTimerText, Countdown(bonusTimer));
    if (bonusTimerButton) bonusTimerButton->interactable = false;
    return;
  }
  if (bonusTimerText) context_.gameManager->LanguageConverter(*bonusTimerText, "bons", "Bonus");
  if (bonusTimerButton) bonusTimerButton->interactable = true;
}

void BonusPanel::DailyBonus() {
  context_.PlaySound("click");
  // The idle sound loops until it is stopped, so it has to end before the opening sound takes
  // over.
  if (context_.sound) context_.sound->StopSound("bonus-idle");
  context_.PlaySound("bonus-open");
  URL& url = *context_.url;
  RestRequestOptions options;
  options.onFailure = RestFailure::Ignore;
  // A failed request leaves the totals and the countdown as they were: the player gets a toast,
  // the log gets the reason, and the opening sound that began with the tap is cut.
  options.failed = [this](const HttpResult& r) {
    context_.gameManager->LogMessage("Bonus Claimed Error : " + r.reason);
    context_.gameManager->ShowToast(kSomethingWrong, true);
    if (context_.sound) context_.sound->StopSound("bonus-open");
  };
  requests_.push_back(url.Get(url.DAILY_REWARD_API,
                              URL::RequestJson({{"playerId", context_.gameManager->localPlayerID}}),
                              [this](const std::string& json) { OnDailyAnswer(json); },
                              std::move(options)));
}

void BonusPanel::OnDailyAnswer(const std::string& json) {
  const PlayerData answer = PlayerData::CreateFromJSON(json);
  GameManager& gm = *context_.gameManager;
  // A refused claim carries the seconds still to wait. With "5400" the label and the toast show
  // "01h:30m:00s" and the countdown restarts from there.
  if (answer.status == "error") {
    float left = 0;
    const std::string& t = answer.response.timediff;
    // A text that is no number leaves `left` at 0; the countdown then stays off and the next Tick
    // makes the button ready again.
    std::from_chars(t.data(), t.data() + t.size(), left);
    bonusTimer = left;
    Show(bonusTimerText, Countdown(bonusTimer));
    gm.ShowToast("Wait for " + Countdown(bonusTimer), false);
    if (context_.sound)
      for (const char* s : {"bonus-open", "bonus-idle", "bonus-impact"}) context_.sound->StopSound(s);
    startBonusTimer = bonusTimer > 0;
    return;
  }
  // An answer that is neither an error nor a success changes nothing.
  if (!answer.IsSuccess()) return;
  // Read before anything changes: a claim whose amounts are not numbers changes no total.
  const std::int64_t reward = RequireNumber(answer.response.reward, "reward");
  const std::int64_t force = RequireNumber(answer.response.forcesideshow, "forcesideshow");
  gm.LogMessage("Bonus Claimed");
  // One second under the interval, so that a menu opened again at once does not take it for
  // the marker of no countdown.
  gm.lastbonusTime = kInterval - 1;
  if (bonusTimerButton) bonusTimerButton->interactable = false;
  // Comes after `lastbonusTime` is set, because adding to the totals calls `onTotalsChanged`, and
  // a listener that reads the remaining time there must find the new countdown and not the old
  // one.
  UpdateProfileSection(answer.response.reward, answer.response.forcesideshow);
  startBonusTimer = true;
  // The panel counts from the full interval; the next Tick replaces the 14399 in the global state
  // with this timer less the frame's time.
  bonusTimer = kInterval;
  if (tapToOpenBonus) {
    Show(tapToOpenBonus->chipsText, NumberFormat::FormatNumberOnTable(reward));
    Show(tapToOpenBonus->forceText, NumberFormat::FormatNumberOnTable(force));
  }
  // Last, so the reminder is booked for accepted claims alone.
  SetLocalNotification();
}

std::string BonusPanel::SendAfter(std::time_t claimedAt) {
  // A claim at 02:52:31 UTC gives 06:52:31 of the same day; one after 20:00 rolls over to the next
  // date, which gmtime_r works out from the sum.
  const std::time_t at = claimedAt + static_cast<std::time_t>(kInterval);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%A, %d %B %Y %H:%M:%S", &utc);
  return text;
}

// Posts one message addressed to this player's push id, with the text under its language key and
// the send time taken from `now`. The player is told how it went by a toast, with the service's
// own error text on failure.
void BonusPanel::SetLocalNotification() {
  std::string json;
  JsonWriter w(json);
  w.BeginObject();
  w.Key("contents");
  w.BeginObject();
  w.Key("en");
  w.String("Your bonus is ready. Click here to claim it.");
  w.EndObject();
  w.Key("include_player_ids");
  w.BeginArray();
  w.String(context_.gameManager->pushNotificationID);
  w.EndArray();
  w.Key("send_after");
  w.String(SendAfter(now()));
  w.EndObject();
  context_.services.push->PostNotification(
      json,
      [this](std::string) {
        context_.gameManager->ShowToast("Oh Great! We will notify you once your bonus is ready.", false);
      },
      [this](std::string error) { context_.gameManager->ShowToast(error, false); });
}

void BonusPanel::RequestRewardedVideo() { context_.services.ads->Load(); }

void BonusPanel::ShowRewardedVideo() {
  // Without a video ready, the player gets a toast and a new load is started, so a later press can
  // find one.
  if (context_.services.ads->IsReady()) return context_.services.ads->Show();
  context_.gameManager->ShowToast("Reward video not Available! Please try again later!", true);
  RequestRewardedVideo();
}

void BonusPanel::RewardedAdCompletedHandler(const std::string&, const std::string&) { VideoReward(); }

void BonusPanel::RewardedAdSkippedHandler(const std::string&, const std::string&) {
  context_.gameManager->ShowToast("You did not watch the entire video and should not be given a reward.",
                                  false);
}

// Asks the server for the reward once the video has run to its end. The loading screen covers the
// menu meanwhile, and OnVideoAnswer takes it away.
void BonusPanel::VideoReward() {
  GameManager& gm = *context_.gameManager;
  if (gm.loadingCanvas) gm.loadingCanvas->LoadingState(true, false);
  URL& url = *context_.url;
  requests_.push_back(url.Get(url.VIDEO_REWARD, URL::RequestJson({{"playerId", gm.localPlayerID}}),
                              [this](const std::string& json) { OnVideoAnswer(json); }));
}

void BonusPanel::OnVideoAnswer(const std::string& json) {
  GameManager& gm = *context_.gameManager;
  // Taken down before the answer is read, so an unreadable amount that throws further on does not
  // leave the menu covered.
  if (gm.loadingCanvas) gm.loadingCanvas->LoadingState(false, false);
  const PlayerData answer = PlayerData::CreateFromJSON(json);
  if (answer.IsSuccess()) {
    UpdateProfileSectionWithAdBonus(answer.response.reward, answer.response.forcesideshow);
    gm.LogMessage("Video Seen Completed");
  } else if (answer.status == "error" && videoSeenGO) {
    context_.PlaySound("close-popup");
    if (Animator* a = videoSeenGO->GetComponent<Animator>()) a->SetBool("isopen", false);
  }
}

// Both texts are parsed before either total moves: with "5000" and "x" the second one throws and
// the 5000 is not added either. The listener is called last, when the totals and labels already
// hold the new values.
void BonusPanel::AddToTotals(const std::string& reward, const std::string& forceSideShow) {
  const std::int64_t chips = RequireNumber(reward, "reward");
  const std::int64_t force = RequireNumber(forceSideShow, "forcesideshow");
  GameManager& gm = *context_.gameManager;
  gm.localPlayerChips += chips;
  gm.localPlayerForceSideshow += force;
  Show(rewardText, NumberFormat::FormatNumberOnTable(chips));
  Show(forceSideShowText, NumberFormat::FormatNumberOnTable(force));
  if (onTotalsChanged) onTotalsChanged(chips, force);
}

void BonusPanel::UpdateProfileSection(const std::string& reward, const std::string& forceSideShow) {
  AddToTotals(reward, forceSideShow);
  Open(bonusOpenGO);
}

void BonusPanel::UpdateProfileSectionWithAdBonus(const std::string& reward,
                                                 const std::string& forceSideShow) {
  AddToTotals(reward, forceSideShow);
  // The video popup has labels of its own, apart from the ones AddToTotals fills. Parsing again
  // cannot throw here, since the same texts have just passed there.
  Show(videoChipsReward, NumberFormat::FormatNumberOnTable(RequireNumber(reward, "reward")));
  Show(videoForceReward, NumberFormat::FormatNumberOnTable(RequireNumber(forceSideShow, "forcesideshow")));
  Open(videoSeenGO);
}

void BonusPanel::Open(ViewElement* popup) {
  if (!popup) return;
  context_.PlaySound("click");
  // The popup is shown by its animator's flag; an element without an animator just gives the
  // click.
  if (Animator* a = popup->GetComponent<Animator>()) a->SetBool("isopen", true);
}

// ---------------------------------------------------------------- the corner as built

BonusPanel& BonusPanel::Build(ViewElement& parent, GameContext& context) {
  ViewElement& corner = Node(parent, "Bonuses", {0.f, 0.f}, {1280.f, 720.f});
  BonusPanel& panel = corner.AddComponent<BonusPanel>(context);
  LabelledButton bonus = ButtonNode(corner, "BonusButton", {-520.f, 250.f}, {190.f, 56.f}, "Bonus");
  panel.bonusTimerButton = bonus.button;
  panel.bonusTimerText = bonus.label;
  panel.watchVideoButton =
      ButtonNode(corner, "WatchVideoButton", {-520.f, 180.f}, {190.f, 56.f}, "Free chips").button;
  // The handlers hold the panel by reference, which works because the panel sits on `corner`, the
  // parent of both buttons.
  OnClick(panel.bonusTimerButton, [&panel] { panel.DailyBonus(); });
  OnClick(panel.watchVideoButton, [&panel] { panel.ShowRewardedVideo(); });

  ViewElement& won = PopupNode(corner, "BonusOpen", {0.f, 0.f}, {560.f, 420.f});
  panel.bonusOpenGO = &won;
  TextNode(won, "Title", {0.f, 170.f}, {500.f, 50.f}, "Daily bonus", 32, kGold);
  panel.rewardText = &TextNode(won, "Chips", {0.f, -40.f}, {400.f, 40.f}, "", 28);
  panel.forceSideShowText = &TextNode(won, "Force", {0.f, -85.f}, {400.f, 36.f}, "", 22);
  ViewElement& chest = Node(won, "Chest", {0.f, 60.f}, {300.f, 160.f});
  TapToOpenBonus& tap = chest.AddComponent<TapToOpenBonus>(context);
  panel.tapToOpenBonus = &tap;
  // The chest hides itself after the last throw, together with the box, the amounts and the prefab
  // under it. The pile and the waypoints hang on the popup instead and are not hidden with it.
  tap.bonusGO = &chest;
  AddImage(Node(chest, "Box", {0.f, 0.f}, {140.f, 110.f}), "ui:gift", kGold);
  tap.chipsText = &TextNode(chest, "ChipsWon", {0.f, -70.f}, {200.f, 30.f}, "", 20, kGold);
  tap.forceText = &TextNode(chest, "ForceWon", {120.f, -70.f}, {80.f, 30.f}, "", 18);
  ViewElement& prefab = Node(chest, "Chip", {0.f, 0.f}, {48.f, 48.f});
  AddImage(prefab, "chip:stack");
  prefab.SetActive(false);
  tap.chipsPrefabGO = &prefab;
  tap.chipsPos = &Node(chest, "ChipsFrom", {0.f, 0.f}, {1.f, 1.f});
  tap.mainchipsPos = &Node(won, "Pile", {0.f, -150.f}, {60.f, 60.f});
  AddImage(*tap.mainchipsPos, "chip:stack");
  // The last waypoint has the position of the pile, so a chip ends its flight there. Moving one
  // means moving the other.
  for (Vec2 p : {Vec2{-140.f, 160.f}, Vec2{-60.f, 40.f}, Vec2{0.f, -150.f}})
    tap.waypoints.push_back(&Node(won, "Waypoint", p, {1.f, 1.f}));
  // Has to follow the loop above: taken earlier, the positions would be missing and the path
  // empty.
  tap.TakeWaypoints();
  LabelledButton collect = ButtonNode(won, "Collect", {0.f, -165.f}, {180.f, 54.f}, "Collect");
  ViewElement* wonPopup = &won;
  OnClick(collect.button, [&tap, &context, wonPopup] {
    tap.CollectButtonOnCLick();
    context.PlaySound("close-popup");
    // The wait lets the throws finish first, as the chest hides at about 1.0 s. The timer belongs
    // to the popup's parent, not to the popup it closes.
    Tweens::DelayedCall(*wonPopup->Parent(), 1.6f, [wonPopup] {
      wonPopup->GetComponent<Animator>()->SetBool("isopen", false);
    });
  });

  ViewElement& video = PopupNode(corner, "VideoSeen", {0.f, 0.f}, {520.f, 300.f});
  panel.videoSeenGO = &video;
  TextNode(video, "Title", {0.f, 100.f}, {460.f, 50.f}, "Thanks for watching!", 30, kGold);
  panel.videoChipsReward = &TextNode(video, "Chips", {0.f, 20.f}, {400.f, 40.f}, "", 28);
  panel.videoForceReward = &TextNode(video, "Force", {0.f, -25.f}, {400.f, 36.f}, "", 22);
  ViewElement* videoPopup = &video;
  // Closing is all that is left to do, as the reward was added before this popup opened.
  OnClick(ButtonNode(video, "Ok", {0.f, -100.f}, {160.f, 54.f}, "OK").button, [videoPopup] {
    videoPopup->GetComponent<Animator>()->SetBool("isopen", false);
  });
  // Loads a video ahead, so the first press of the button can find one ready.
  panel.RequestRewardedVideo();
  return panel;
}

}  // namespace kp
