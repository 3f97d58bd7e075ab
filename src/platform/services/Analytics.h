#pragma once
// The analytics service. CheckDependencies may answer on another thread: its callback must only
// record the outcome. Owned by the Services bundle.

#include <functional>
#include <string>
#include <string_view>

namespace kp {

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void CheckDependencies(std::function<void(bool available, std::string status)> done) = 0;
  virtual void SetCollectionEnabled(bool enabled) = 0;
  virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
  virtual void SetUserId(std::string_view id) = 0;
  virtual void SetSessionTimeout(int seconds) = 0;
  virtual void LogEvent(std::string_view name) = 0;
  virtual void LogEvent(std::string_view name, std::string_view parameter,
                        std::string_view value) = 0;
};

}  // namespace kp
