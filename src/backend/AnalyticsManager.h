#pragma once
// The analytics wrapper: asks the analytics service to check its dependencies and, once they
// are there, enables collection with the game's user property, user id and session time-out,
// and from then on logs events. The service may answer from another thread: the answer only
// stores the outcome, and the setup runs in the next frame on the main thread. Events asked
// for before that are dropped.
//
// One per GameContext (GameContext::MakeAnalytics); lives as long as the context.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Subscription.h"

namespace kp {

class GameContext;

class AnalyticsManager {
 public:
  explicit AnalyticsManager(GameContext& context);

  bool IsReady() const { return ready_; }
  // Nothing while not ready; with no data (or "{}") the bare event, else the event with one
  // parameter "data" holding the JSON text `data` printed compactly.
  void CustomeEvents(std::string_view name, std::string_view data = {});

 private:
  enum Outcome : int { kWaiting, kAvailable, kFailed };
  // Shared with the service's callback, which may outlive this wrapper.
  struct Check {
    std::atomic<int> outcome{kWaiting};
    std::string failedStatus;  // written before outcome, read after it
  };
  void FinishCheck();

  GameContext& context_;
  std::shared_ptr<Check> check_ = std::make_shared<Check>();
  bool ready_ = false;
  Subscription finish_;
};

}  // namespace kp
