/*
 * Works out a table's limits from its type, judges a bet against them and the player's chips, and
 * splits the pot, all without state of its own.
 */
#include "server/rules/Stakes.h"

#include <limits>

namespace kp::server {

namespace {

constexpr std::int64_t kMaxMultiplier = 40;  // 2^39 times a base already overflows any purse

}  // namespace

bool IsLimitType(std::string_view tableType) {
  return tableType == "limit" || tableType == "variation_limit" || tableType == "private" ||
         tableType == "OLC";
}

bool IsVariationType(std::string_view tableType) {
  return tableType == "variation_limit" || tableType == "variation_nolimit";
}

TableLimits LimitsFor(std::string_view tableType, std::int64_t boot, std::int64_t chaalFactor,
                      std::int64_t potFactor, int maxBlind) {
  TableLimits limits;
  limits.boot = boot;
  limits.maxBlind = maxBlind;
  limits.limitType = IsLimitType(tableType);
  if (limits.limitType) {
    limits.chaalLimit = boot * chaalFactor;
    limits.potLimit = boot * potFactor;
  }
  return limits;
}

std::int64_t ChaalAmount(std::int64_t stake, bool seen) { return seen ? stake * 2 : stake; }

std::variant<Bet, BetRefusal> CheckChaal(const TableLimits& limits, std::int64_t stake,
                                         bool seen, std::int64_t multiplier, std::int64_t chips) {
  if (multiplier < 1 || multiplier > kMaxMultiplier) return BetRefusal{"Invalid amount"};
  if (limits.limitType && multiplier > 2) return BetRefusal{"Chaal limit reached"};
  std::int64_t amount = ChaalAmount(stake, seen);
  // Each step above 1 doubles the amount: with stake 100, a seen player's multiplier 2 starts at
  // 200 and ends at 400.
  for (std::int64_t m = 1; m < multiplier; ++m) {
    // Tested before doubling, because signed overflow is undefined.
    if (amount > std::numeric_limits<std::int64_t>::max() / 2) {
      return BetRefusal{"Not enough chips"};
    }
    amount *= 2;
  }
  // An unraised bet skips the cap, so a player can still match a stake that has reached it.
  if (limits.limitType && limits.chaalLimit > 0 && multiplier > 1) {
    // Blind amounts are half the seen ones, so their cap is halved too.
    const std::int64_t cap = seen ? limits.chaalLimit : limits.chaalLimit / 2;
    if (amount > cap) return BetRefusal{"Chaal limit reached"};
  }
  if (amount > chips) return BetRefusal{"Not enough chips"};
  // The second value is back on the blind scale, undoing ChaalAmount: a seen bet of 400 gives 200.
  return Bet{amount, seen ? amount / 2 : amount};
}

bool PotLimitReached(const TableLimits& limits, std::int64_t pot) {
  return limits.potLimit > 0 && pot >= limits.potLimit;
}

std::int64_t ShareOf(std::int64_t pot, int winners, int indexInTurnOrder) {
  if (winners <= 0) return 0;
  const std::int64_t share = pot / winners;
  // The first winners in turn order, counted from 0, take the odd chips: 100 among three gives 34,
  // 33 and 33.
  return share + (indexInTurnOrder < pot % winners ? 1 : 0);
}

}  // namespace kp::server
