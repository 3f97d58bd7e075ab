/*
 * Checks the betting arithmetic as plain functions, with no table or clock. Limits are derived
 * from the table type and the boot, bets are checked against those limits and the player's chips,
 * and a pot is divided among its winners. CheckChaal answers with a variant, either a Bet or a
 * BetRefusal, so the tests look at which one is held before reading amounts.
 */
#include "server/rules/Stakes.h"

#include <gtest/gtest.h>

#include <limits>

namespace kp::server {
namespace {

constexpr std::int64_t kBoot = 100;

// The chaal limit is 128 boots and the pot limit 1024 boots, so a boot of 100 gives 12800 and
// 102400. On a nolimit table both come out as 0, which means no limit rather than a limit of
// nothing.
TableLimits Limit() { return LimitsFor("limit", kBoot, 128, 1024, 4); }
TableLimits NoLimit() { return LimitsFor("nolimit", kBoot, 128, 1024, 4); }

TEST(Stakes, TableKindsDecideTheLimits) {
  EXPECT_EQ(Limit().chaalLimit, 12800);
  EXPECT_EQ(Limit().potLimit, 102400);
  EXPECT_EQ(NoLimit().chaalLimit, 0);
  EXPECT_EQ(NoLimit().potLimit, 0);
  for (const char* type : {"limit", "variation_limit", "private", "OLC"}) {
    EXPECT_TRUE(IsLimitType(type)) << type;
  }
  for (const char* type : {"nolimit", "variation_nolimit", "", "LIMIT"}) {
    EXPECT_FALSE(IsLimitType(type)) << type;
  }
}

// The multiplier counts doublings from 1: a blind bet at stake 200 with multiplier 4 is 200 * 2 *
// 2 * 2 = 1600. A seen player pays twice that figure, but the new stake stays in blind terms:
// stake 3200, seen, multiplier 2 gives a bet of 12800 and a stake of 6400. That is why blind bets
// are capped at half the chaal limit, here 6400.
TEST(Stakes, ChaalBetsAndTheStakeThatFollows) {
  struct Case {
    const char* name;
    TableLimits limits;
    std::int64_t stake;
    bool seen;
    std::int64_t multiplier;
    std::int64_t chips;
    std::int64_t bet;       // 0: refused
    std::int64_t newStake;
  } cases[] = {
      {"blind pays the stake", Limit(), 200, false, 1, 10000, 200, 200},
      {"seen pays twice", Limit(), 200, true, 1, 10000, 400, 200},
      {"blind doubles", Limit(), 200, false, 2, 10000, 400, 400},
      {"seen doubles", Limit(), 200, true, 2, 10000, 800, 400},
      {"limit allows one doubling", Limit(), 200, false, 3, 10000, 0, 0},
      {"no limit doubles on", NoLimit(), 200, false, 4, 10000, 1600, 1600},
      {"seen at the chaal limit", Limit(), 3200, true, 2, 100000, 12800, 6400},
      {"seen above the chaal limit", Limit(), 6400, true, 2, 100000, 0, 0},
      {"blind capped at half the limit", Limit(), 6400, false, 2, 100000, 0, 0},
      {"blind at half the limit", Limit(), 3200, false, 2, 100000, 6400, 6400},
      {"plain chaal at the cap", Limit(), 6400, true, 1, 100000, 12800, 6400},
      {"chips exactly cover", Limit(), 200, true, 1, 400, 400, 200},
      {"chips fall short", Limit(), 200, true, 1, 399, 0, 0},
      {"multiplier zero", NoLimit(), 200, true, 0, 10000, 0, 0},
      {"negative multiplier", NoLimit(), 200, true, -3, 10000, 0, 0},
      {"huge multiplier", NoLimit(), 200, true, 1000000, std::numeric_limits<std::int64_t>::max(),
       0, 0},
      {"overflowing doubling", NoLimit(), std::numeric_limits<std::int64_t>::max() / 4, true, 3,
       std::numeric_limits<std::int64_t>::max(), 0, 0},
  };
  for (const Case& c : cases) {
    auto result = CheckChaal(c.limits, c.stake, c.seen, c.multiplier, c.chips);
    if (c.bet == 0) {
      EXPECT_TRUE(std::holds_alternative<BetRefusal>(result)) << c.name;
      // A refused case has no Bet to read, so std::get below would throw.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Bet>(result)) << c.name;
    EXPECT_EQ(std::get<Bet>(result).amount, c.bet) << c.name;
    EXPECT_EQ(std::get<Bet>(result).newStake, c.newStake) << c.name;
  }
}

TEST(Stakes, PotLimitOnlyOnLimitTables) {
  // The limit is inclusive: a pot of exactly 102400 reaches it, one chip less does not.
  EXPECT_FALSE(PotLimitReached(Limit(), 102399));
  EXPECT_TRUE(PotLimitReached(Limit(), 102400));
  EXPECT_FALSE(PotLimitReached(NoLimit(), std::numeric_limits<std::int64_t>::max()));
}

TEST(Stakes, SplitPotKeepsEveryChip) {
  struct Case {
    std::int64_t pot;
    int winners;
  } cases[] = {{1000, 2}, {1001, 2}, {1000, 3}, {7, 5}, {0, 2}, {5, 1}};
  for (const Case& c : cases) {
    std::int64_t paid = 0;
    for (int i = 0; i < c.winners; ++i) {
      const std::int64_t share = ShareOf(c.pot, c.winners, i);
      // Shares may differ by one chip at the most, and together they must make up the pot: 1000
      // among 3 has to be one share of 334 and two of 333.
      EXPECT_GE(share, c.pot / c.winners);
      EXPECT_LE(share, c.pot / c.winners + 1);
      paid += share;
    }
    EXPECT_EQ(paid, c.pot) << c.pot << " among " << c.winners;
  }
  EXPECT_EQ(ShareOf(1001, 2, 0), 501);  // the first in turn order takes the odd chip
  EXPECT_EQ(ShareOf(1001, 2, 1), 500);
}

}  // namespace
}  // namespace kp::server
