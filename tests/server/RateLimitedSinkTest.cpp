/*
 * Logs through a rate-limited sink on a clock moved by hand and reads what reaches the ring buffer
 * behind it.
 */
#include "server/bootstrap/RateLimitedSink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

namespace kp::server {
namespace {

using namespace std::chrono_literals;

TEST(RateLimitedSink, PassesTheLinesOfASecondUpToTheLimitAndCountsTheRest) {
  auto inner = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
  auto now = RateLimitedSink::Clock::now();
  spdlog::logger log("test", std::make_shared<RateLimitedSink>(inner, 3, [&] { return now; }));
  for (int i = 0; i < 10; ++i) log.error("line {}", i);
  EXPECT_EQ(inner->last_formatted().size(), 3u);
  // Ten lines against a limit of 3 drop 7, and the line at 999 ms makes 8. At 1000 ms the notice
  // of the drops goes ahead of the new line: 3 + 1 + 1 = 5.
  now += 999ms;
  log.error("still the same second");
  EXPECT_EQ(inner->last_formatted().size(), 3u);
  now += 1ms;
  log.error("a new second");
  auto lines = inner->last_formatted();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[3].find("8 log lines dropped"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("a new second"), std::string::npos);
}

}  // namespace
}  // namespace kp::server
