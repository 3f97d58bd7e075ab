#pragma once
// One log line per interval for an error that repeats (accept failures, refused connections):
// Allow() says whether this occurrence is logged, and how many were kept quiet since the last.
// Safe from any thread.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace kp::server {

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LogThrottle(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}

  // True when this one is to be logged; `quieted` is then how many were not since the last.
  bool Allow(Clock::time_point now, std::int64_t& quieted) {
    std::lock_guard lock(mutex_);
    if (started_ && now - last_ < interval_) {
      ++quiet_;
      return false;
    }
    started_ = true;
    last_ = now;
    quieted = quiet_;
    quiet_ = 0;
    return true;
  }

 private:
  Clock::duration interval_;
  std::mutex mutex_;
  bool started_ = false;
  Clock::time_point last_{};
  std::int64_t quiet_ = 0;
};

}  // namespace kp::server
