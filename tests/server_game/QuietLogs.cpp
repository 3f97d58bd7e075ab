// Game logs (seats, wins) would bury the test output; warnings and errors still show.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace {

class QuietLogs : public ::testing::Environment {
 public:
  void SetUp() override { spdlog::set_level(spdlog::level::warn); }
};

[[maybe_unused]] auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLogs);

}  // namespace
