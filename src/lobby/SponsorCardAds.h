#pragma once
// The rewarded-video service of the desktop: an in-window sponsor card over whatever scene is
// open, with a countdown and a skip button. The card that ran its countdown to the end fires
// "completed" on every subscriber; skipping it (or its end, in any other way) fires "skipped",
// and only completion earns a reward. One card is loaded ahead; after a show the next is ready
// once loaded again. Without the player's consent the card is still shown, never personalised
// (it knows nothing of the player anyway).
//
// Owned by the Services bundle; its card lives on the scene manager's persistent root, which
// must outlive it. Everything runs on the main thread, timed by the engine's unscaled clock.

#include <string>
#include <vector>

#include "platform/core/Subscription.h"
#include "platform/scene/ElementRef.h"
#include "platform/services/RewardedAds.h"

namespace kp {

class Engine;
class Label;
class SceneManager;
class ViewElement;

class SponsorCardAds final : public RewardedAds {
 public:
  static constexpr int kSeconds = 5;

  SponsorCardAds(Engine& engine, SceneManager& scenes);
  ~SponsorCardAds() override;

  bool IsInitialized() const override { return initialized_; }
  void Initialize() override { initialized_ = true; }
  void RevokeDataConsent() override { consent_ = false; }
  void Load() override { loaded_ = true; }
  bool IsReady() const override { return loaded_ && !card_; }
  void Show() override;
  Subscription Subscribe(Handler onCompleted, Handler onSkipped) override;
  void Unsubscribe(Subscription subscription) override;

  // The card on screen, null when none (tests press its skip button).
  ViewElement* Card() const { return card_.Get(); }

 private:
  struct Subscriber {
    Subscription id;
    Handler onCompleted;
    Handler onSkipped;
  };
  void Tick();
  void End(bool completed);

  Engine& engine_;
  SceneManager& scenes_;
  bool initialized_ = false;
  bool consent_ = true;
  bool loaded_ = false;
  ElementRef card_;  // the scenes may end first
  Label* countdown_ = nullptr;
  double endsAt_ = 0;
  kp::Subscription tick_;
  std::vector<Subscriber> subscribers_;
  Subscription next_ = 1;
};

}  // namespace kp
