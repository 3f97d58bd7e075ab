#pragma once
// The rewarded-video ad service. Handlers run on the main thread. Owned by the Services bundle.

#include <functional>
#include <string>

namespace kp {

class RewardedAds {
 public:
  using Handler = std::function<void(std::string network, std::string location)>;
  using Subscription = int;
  virtual ~RewardedAds() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void RevokeDataConsent() = 0;
  virtual void Load() = 0;
  virtual bool IsReady() const = 0;
  virtual void Show() = 0;
  virtual Subscription Subscribe(Handler onCompleted, Handler onSkipped) = 0;
  virtual void Unsubscribe(Subscription subscription) = 0;
};

}  // namespace kp
