/*
 * Counts lines in windows of one second and forwards or drops each one. The spdlog base class
 * calls sink_it_ and flush_ with its mutex held, so the counters need no lock of their own.
 */
#include "server/bootstrap/RateLimitedSink.h"

#include <string>

namespace kp::server {

RateLimitedSink::RateLimitedSink(std::shared_ptr<spdlog::sinks::sink> inner,
                                 std::int64_t linesPerSecond,
                                 std::function<Clock::time_point()> now)
    : inner_(std::move(inner)), linesPerSecond_(linesPerSecond), now_(std::move(now)) {}

void RateLimitedSink::sink_it_(const spdlog::details::log_msg& message) {
  const auto now = now_();
  if (now - windowStart_ >= std::chrono::seconds(1)) {
    windowStart_ = now;
    inWindow_ = 0;
    // Written only when a later line opens a new window. It goes straight to the inner sink, so it
    // uses none of that window's allowance.
    if (dropped_ > 0) {
      const std::string note = std::to_string(dropped_) + " log lines dropped (over " +
                               std::to_string(linesPerSecond_) + " a second)";
      spdlog::details::log_msg summary(message.logger_name, spdlog::level::warn, note);
      inner_->log(summary);
      dropped_ = 0;
    }
  }
  // With a limit of 2, the third line raises the count to 3 and is dropped.
  if (++inWindow_ > linesPerSecond_) {
    ++dropped_;
    return;
  }
  inner_->log(message);
}

void RateLimitedSink::flush_() { inner_->flush(); }

}  // namespace kp::server
