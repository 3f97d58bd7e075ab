// Game logs (seats, wins) would bury the test output: only warnings and errors are printed. An
// error logged by a table means a step of the game threw, so the fixtures count them.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>

#include "server_game/GameTestSupport.h"

namespace kp::server::test {

namespace {

std::atomic<int> errors{0};

class ErrorCounter : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.level >= spdlog::level::err) ++errors;
  }
  void flush_() override {}
};

class QuietLogs : public ::testing::Environment {
 public:
  void SetUp() override {
    auto logger = std::make_shared<spdlog::logger>(
        "game", spdlog::sinks_init_list{std::make_shared<spdlog::sinks::stdout_sink_mt>(),
                                         std::make_shared<ErrorCounter>()});
    logger->set_level(spdlog::level::warn);
    spdlog::set_default_logger(logger);
  }
};

[[maybe_unused]] auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLogs);

}  // namespace

int TakeLoggedErrors() { return errors.exchange(0); }

}  // namespace kp::server::test
