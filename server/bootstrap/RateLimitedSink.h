#pragma once
// A log sink that passes at most `linesPerSecond` lines a second to the sink behind it and
// drops the rest, then says how many it dropped: whatever floods the server's log (a client
// that keeps failing, an error that repeats) cannot fill the disk or eat a core with it.

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kp::server {

class RateLimitedSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  using Clock = std::chrono::steady_clock;

  // `now` is for tests; the steady clock otherwise.
  RateLimitedSink(std::shared_ptr<spdlog::sinks::sink> inner, std::int64_t linesPerSecond,
                  std::function<Clock::time_point()> now = Clock::now);

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override;

 private:
  std::shared_ptr<spdlog::sinks::sink> inner_;
  std::int64_t linesPerSecond_;
  std::function<Clock::time_point()> now_;
  Clock::time_point windowStart_{};
  std::int64_t inWindow_ = 0;
  std::int64_t dropped_ = 0;
};

}  // namespace kp::server
