/*
 * Runs one sponsor card through its life: Load arms it, Show builds it and starts a per-frame
 * tick, and End takes it down and tells the subscribers whether it was completed or skipped. The
 * tick and the skip button both finish in End, which acts once per card. The card is held by a
 * reference that turns null when the scenes destroy it first.
 */
#include "lobby/SponsorCardAds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lobby/ViewParts.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {
using namespace ViewParts;
// Passed as the two arguments of each subscriber's handler.
constexpr const char* kNetwork = "sponsor-card";
constexpr const char* kLocation = "default";
}  // namespace

SponsorCardAds::SponsorCardAds(Engine& engine, SceneManager& scenes) : engine_(engine), scenes_(scenes) {}

// The tick is stopped first because its callback uses this object; a card still on screen goes
// with it, since its skip button does too.
SponsorCardAds::~SponsorCardAds() {
  tick_.Reset();
  if (ViewElement* card = card_.Get()) card->Destroy();
}

void SponsorCardAds::Show() {
  if (!IsReady()) return;
  // Uses up the loaded card, so IsReady stays false until Load is called again, even once this
  // card is gone.
  loaded_ = false;
  ViewElement& card = Node(scenes_.PersistentRoot(), "SponsorCard", {0.f, 0.f}, {1280.f, 720.f});
  AddImage(card, "ui:panel", Color::FromBytes(8, 10, 20, 245));
  TextNode(card, "Sponsor", {0.f, 120.f}, {900.f, 60.f}, "A word from our sponsor", 40, kGold);
  TextNode(card, "Pitch", {0.f, 40.f}, {900.f, 40.f},
           consent_ ? "Play Teen Patti with friends every day" : "Play Teen Patti every day", 26);
  countdown_ = &TextNode(card, "Countdown", {0.f, -60.f}, {600.f, 40.f}, "", 26);
  OnClick(ButtonNode(card, "Skip", {540.f, 310.f}, {150.f, 56.f}, "Skip").button, [this] { End(false); });
  card_ = card.Ref();
  endsAt_ = engine_.UnscaledTime() + kSeconds;
  tick_ = engine_.AddUpdate([this] { Tick(); });
  // Fills the countdown at once; the label was created empty and would stay so until the next
  // update.
  Tick();
}

void SponsorCardAds::Tick() {
  // Has to come before countdown_ is used, because that label is a child of the card and is gone
  // with it.
  if (!card_) return tick_.Reset();  // gone with the scenes
  const double left = endsAt_ - engine_.UnscaledTime();
  if (left <= 0) return End(true);
  // Rounded up, so 4.2 seconds left reads "5 s" and the last fraction reads "1 s"; zero is never
  // shown, as End has run by then.
  countdown_->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
}

// The subscribers hear of it after the card is gone, so one that shows another finds it ready.
void SponsorCardAds::End(bool completed) {
  ViewElement* card = card_.Get();
  if (!card) return;
  tick_.Reset();
  card->Destroy();
  card_ = {};
  countdown_ = nullptr;
  // A copy, so a handler may subscribe or unsubscribe without disturbing the loop. One removed
  // during the round is still called in it.
  const std::vector<Subscriber> subscribers = subscribers_;
  for (const Subscriber& s : subscribers) {
    const Handler& h = completed ? s.onCompleted : s.onSkipped;
    if (h) h(kNetwork, kLocation);
  }
}

// Either handler may be empty, as End tests it before the call. The returned id counts up from 1
// and is what Unsubscribe matches.
RewardedAds::Subscription SponsorCardAds::Subscribe(Handler onCompleted, Handler onSkipped) {
  subscribers_.push_back({next_, std::move(onCompleted), std::move(onSkipped)});
  return next_++;
}

void SponsorCardAds::Unsubscribe(Subscription subscription) {
  std::erase_if(subscribers_, [subscription](const Subscriber& s) { return s.id == subscription; });
}

}  // namespace kp
