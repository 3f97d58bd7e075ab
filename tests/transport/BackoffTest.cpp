/*
 * Checks the delay for a given attempt number: it doubles from a start value, is spread by a
 * factor and stays under a maximum. The random number is an argument, so results are exact.
 */
#include "platform/socketio/Backoff.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

using std::chrono::milliseconds;

TEST(Backoff, DoublesFromOneSecondToFiveAndSpreadsByHalf) {
  const Backoff backoff(milliseconds(1000), milliseconds(5000), 0.5);
  struct Case {
    std::uint32_t attempt;
    double random;
    std::int64_t expected;
  } cases[] = {
      {0, 0.5, 1000},  {0, 0.0, 1000},  {0, 0.25, 750},  {0, 0.75, 1250}, {0, 0.999, 1499},
      {1, 0.5, 2000},  {1, 0.25, 1500}, {2, 0.5, 4000},  {2, 0.75, 5000}, {3, 0.5, 5000},
      {3, 0.25, 3750}, {3, 0.99, 5000}, {40, 0.5, 5000}, {4000000000u, 0.25, 3750},
  };
  // Attempt 3 doubles to 8000 and is cut to 5000 before the spread, so random 0.25 gives 5000 *
  // 0.75 = 3750. Random 0.99 would then give 7450, so the maximum applies again afterwards.
  for (const auto& c : cases) {
    EXPECT_EQ(backoff.Delay(c.attempt, c.random).count(), c.expected)
        << "attempt " << c.attempt << " random " << c.random;
  }
}

TEST(Backoff, WithoutRandomizationIsExact) {
  const Backoff backoff(milliseconds(50), milliseconds(200), 0);
  EXPECT_EQ(backoff.Delay(0, 0.9).count(), 50);
  EXPECT_EQ(backoff.Delay(1, 0.1).count(), 100);
  EXPECT_EQ(backoff.Delay(5, 0.7).count(), 200);
}

}  // namespace
}  // namespace kp
