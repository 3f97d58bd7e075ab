#pragma once
// Betting arithmetic of a table, as pure functions.
//
// The table keeps one stake, in blind units: a blind player bets the stake, a seen player twice
// the stake. A chaal may double the bet (multiplier m bets the base times 2^(m-1)); limit tables
// allow one doubling, and cap a seen bet at the chaal limit and a blind bet at half of it.
// After a bet the stake is the bet in blind units, so it never falls.

#include <cstdint>
#include <string>
#include <variant>

namespace kp::server {

struct TableLimits {
  std::int64_t boot = 0;
  std::int64_t chaalLimit = 0;  // 0: none
  std::int64_t potLimit = 0;    // 0: none
  int maxBlind = 4;
  bool limitType = true;        // "limit", "variation_limit", "private", "OLC"
};

// The table kinds whose bets are capped.
bool IsLimitType(std::string_view tableType);
bool IsVariationType(std::string_view tableType);
TableLimits LimitsFor(std::string_view tableType, std::int64_t boot, std::int64_t chaalFactor,
                      std::int64_t potFactor, int maxBlind);

// What the player must put in for a chaal without doubling (also the price of a show and of a
// side show).
std::int64_t ChaalAmount(std::int64_t stake, bool seen);

struct Bet {
  std::int64_t amount = 0;
  std::int64_t newStake = 0;
};
// Why a chaal is refused; the text goes to the player.
struct BetRefusal {
  std::string reason;
};

std::variant<Bet, BetRefusal> CheckChaal(const TableLimits& limits, std::int64_t stake,
                                         bool seen, std::int64_t multiplier, std::int64_t chips);

// True once the pot has reached the table's pot limit.
bool PotLimitReached(const TableLimits& limits, std::int64_t pot);

// The pot shared by `winners` players: everyone gets the whole-number share; the remainder
// goes one chip each to the first winners in turn order from the dealer.
std::int64_t ShareOf(std::int64_t pot, int winners, int indexInTurnOrder);

}  // namespace kp::server
