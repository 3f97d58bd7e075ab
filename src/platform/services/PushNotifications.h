#pragma once
// The push-notification service. Every callback runs on the main thread. Owned by the Services
// bundle; callbacks are dropped with it.

#include <functional>
#include <string>

namespace kp {

enum class PushPermission { NotDetermined, Allowed, Denied };

struct PushStartOptions {
  std::string appId;
  std::function<void(std::string body)> onOpened;  // the user opened a notification
  bool promptOnStart = false;
  bool openLinksInApp = false;
  bool showWhileInFront = true;
};

class PushNotifications {
 public:
  virtual ~PushNotifications() = default;
  virtual void Start(PushStartOptions options) = 0;
  virtual void PromptForPermission(std::function<void(bool accepted)> done) = 0;
  virtual void OnPermissionChanged(std::function<void(PushPermission from, PushPermission to)> fn) = 0;
  virtual void OnSubscriptionChanged(std::function<void(std::string subscriptionId)> fn) = 0;
  // Empty while the service has none.
  virtual std::string SubscriptionId() const = 0;
  // `notificationJson`: {"contents":{"en":..},"include_player_ids":[..],"send_after":..}.
  virtual void PostNotification(std::string notificationJson,
                                std::function<void(std::string answer)> onSuccess,
                                std::function<void(std::string error)> onFailure) = 0;
};

}  // namespace kp
