#pragma once
// Push notifications on a desktop. There is no push server: what the game posts for this
// installation is kept until its "send_after" moment (in the data folder, so that a reminder
// outlives the run and shows at the next start once due), then shown as a desktop notification
// through the session bus; a click on it is an opened notification. Without a session bus, or
// when showing fails, the notification is recorded instead: one JSON line in
// <data folder>/notifications.jsonl and a log line.
//
// Permission: a desktop has no prompt. The answer follows the session: allowed once a
// notification server answers, denied when the bus has none; without any session bus nobody
// can be asked, so the prompt is answered "not accepted" and the permission stays not yet
// asked. The last answer is kept in the data folder, so a change (and its toast) happens once,
// not at every start. The subscription id is made once and kept in the data folder.
//
// Owned by the Services bundle; with an engine it pumps itself once a frame and every callback
// runs on the main thread.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Subscription.h"
#include "platform/services/PushNotifications.h"

namespace kp {

class Engine;
class SessionBusNotifier;

struct DesktopPushOptions {
  std::filesystem::path dataFolder;  // must exist
  std::string busAddress;            // the session bus; empty: none
  std::string appName = "Kesmarilo";
  Engine* engine = nullptr;          // pumps the service each frame; null: the owner calls Pump
  std::function<std::time_t()> now;  // seconds since the epoch; the system clock when empty
  std::chrono::milliseconds busAnswerTime{5000};  // for the bus's greeting and each request
};

class DesktopPushNotifications final : public PushNotifications {
 public:
  explicit DesktopPushNotifications(DesktopPushOptions options);
  ~DesktopPushNotifications() override;

  void Start(PushStartOptions options) override;
  void PromptForPermission(std::function<void(bool accepted)> done) override;
  void OnPermissionChanged(std::function<void(PushPermission, PushPermission)> fn) override;
  void OnSubscriptionChanged(std::function<void(std::string)> fn) override;
  std::string SubscriptionId() const override { return subscriptionId_; }
  // Accepts a notification for this installation's subscription with "contents" in at least
  // one language (English preferred), "headings" optional, and "send_after" absent (now) or a
  // UTC moment in the form "Friday, 18 December 2026 06:52:31". The answer is JSON text:
  // {"id":..,"recipients":1}, or {"errors":[why]}.
  void PostNotification(std::string notificationJson,
                        std::function<void(std::string answer)> onSuccess,
                        std::function<void(std::string error)> onFailure) override;

  // Shows what is due and handles what the bus brought.
  void Pump();

  PushPermission Permission() const { return permission_; }

  // The moment of a "send_after" text, or nullopt for a text in no form we read.
  static std::optional<std::time_t> ParseSendAfter(const std::string& text);

 private:
  struct Scheduled {
    std::time_t due = 0;
    std::string summary;
    std::string body;
  };

  std::time_t Now() const;
  void Answer(bool serverAnswered);
  void ChangePermission(PushPermission to);
  void Show(const Scheduled& notification);
  void Record(const Scheduled& notification, const std::string& why);
  void LoadScheduled();
  void SaveScheduled() const;

  DesktopPushOptions options_;
  std::unique_ptr<SessionBusNotifier> bus_;
  Subscription pump_;
  PushStartOptions start_;
  PushPermission permission_ = PushPermission::NotDetermined;
  std::string subscriptionId_;
  std::vector<Scheduled> scheduled_;
  std::map<std::uint32_t, std::string> shown_;  // the server's id -> the body, until closed
  std::function<void(PushPermission, PushPermission)> permissionObserver_;
  std::function<void(std::string)> subscriptionObserver_;
  bool started_ = false;
};

}  // namespace kp
