/*
 * Carries the dependency check's answer from the service's callback to the frame loop through the
 * shared Check, which FinishCheck() polls. Success configures the service and opens
 * CustomeEvents() by setting ready_; after a failure ready_ stays false for good.
 */
#include "backend/AnalyticsManager.h"

#include <spdlog/spdlog.h>

#include "backend/GameContext.h"
#include "platform/core/Engine.h"
#include "platform/json/JsonValue.h"
#include "platform/services/Services.h"

namespace kp {

AnalyticsManager::AnalyticsManager(GameContext& context) : context_(context) {
  finish_ = context_.engine.AddUpdate([this] { FinishCheck(); });
  // The callback captures the shared Check and not this, so a late answer still writes to live
  // memory.
  context_.services.analytics->CheckDependencies(
      [check = check_](bool available, std::string status) {
        if (!available) check->failedStatus = std::move(status);  // published by the store below
        check->outcome.store(available ? kAvailable : kFailed, std::memory_order_release);
      });
}

void AnalyticsManager::FinishCheck() {
  // The acquire pairs with the callback's release: once kFailed is seen, failedStatus is
  // completely written.
  const int outcome = check_->outcome.load(std::memory_order_acquire);
  if (outcome == kWaiting) return;
  // Ends the polling, so the setup below runs once.
  finish_.Reset();
  if (outcome == kFailed) {
    spdlog::error("analytics dependencies are not available: {}", check_->failedStatus);
    return;
  }
  Analytics& analytics = *context_.services.analytics;
  analytics.SetCollectionEnabled(true);
  analytics.SetUserProperty("sign_up_method", "Google");
  analytics.SetUserId(context_.services.device->UniqueId());
  analytics.SetSessionTimeout(30 * 60);
  ready_ = true;
}

void AnalyticsManager::CustomeEvents(std::string_view name, std::string_view data) {
  if (!ready_) return;
  if (data.empty()) return context_.services.analytics->LogEvent(name);
  std::string compact;
  try {
    auto document = JsonDocument::Parse(data);
    // An object without members counts as no data; an empty array does not and is sent as "[]".
    if (document.Root().IsObject() && document.Root().Count() == 0)
      return context_.services.analytics->LogEvent(name);
    compact = document.Root().Print();
  } catch (const JsonError&) {
    // Text that does not parse is still logged, unchanged.
    compact = std::string(data);
  }
  context_.services.analytics->LogEvent(name, "data", compact);
}

}  // namespace kp
