/*
 * Checks the analytics writer by reading back the file it leaves: one test logs events before and
 * after collection is turned on, lets the writer go and compares the lines, and the other points
 * the writer at a folder that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/JsonLinesAnalytics.h"

namespace kp {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(JsonLinesAnalyticsTest, EventsAfterCollectionIsOnAreOneJsonLineEach) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "analytics-lines";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto file = folder / "analytics.jsonl";
  {
    // The inner scope destroys the writer before the file is read, so the test does not depend on
    // when lines are flushed.
    JsonLinesAnalytics analytics(file);
    analytics.LogEvent("before");
    analytics.SetCollectionEnabled(true);
    analytics.SetUserId("p\"1");
    analytics.LogEvent("Login Type : Guest");
    analytics.LogEvent("Bet", "data", "{\"chips\":\"10\"}\n");
  }
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 2u) << "nothing before collection was on";
  EXPECT_NE(lines[0].find(R"("user":"p\"1","event":"Login Type : Guest"})"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"("parameter":"data","value":"{\"chips\":\"10\"}\u000a"})"),
            std::string::npos)
      << lines[1];
}

TEST(JsonLinesAnalyticsTest, AFileThatCannotBeWrittenTurnsAnalyticsOff) {
  JsonLinesAnalytics analytics("/no/such/folder/analytics.jsonl");
  analytics.SetCollectionEnabled(true);
  analytics.LogEvent("first");
  analytics.LogEvent("second");
  EXPECT_FALSE(std::filesystem::exists("/no/such/folder/analytics.jsonl"));
}

}  // namespace
}  // namespace kp
