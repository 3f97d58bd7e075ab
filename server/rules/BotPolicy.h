#pragma once
// How a bot plays: pure decisions from what the bot may know (its own cards once seen, the
// stakes, how many still play). Strong hands raise and call for shows, weak ones pack, and a
// little randomness keeps bots from being read.

#include <cstdint>

#include "server/rules/Hand.h"
#include "server/rules/Random.h"
#include "server/rules/Stakes.h"

namespace kp::server {

struct BotView {
  Hand cards{};
  Variation variation = Variation::Classic;
  bool seen = false;
  int blindBets = 0;
  std::int64_t stake = 0;
  std::int64_t chips = 0;
  std::int64_t pot = 0;
  int activePlayers = 2;
  bool sideShowAllowed = false;   // three or more play and the previous player is seen
  bool forceAllowed = false;      // three or more play and the bot holds enough force side shows
  TableLimits limits;
};

enum class BotMove { See, Chaal, Pack, Show, SideShow, ForceSideShow };

struct BotDecision {
  BotMove move = BotMove::Pack;
  std::int64_t multiplier = 1;
};

// 0 (the weakest hand) to 1 (the strongest), in the variation's own order.
double HandStrength(const Hand& cards, Variation variation);

BotDecision DecideTurn(const BotView& view, RandomSource& random);
// Whether the bot accepts a side show asked of it.
bool AcceptSideShow(const Hand& cards, Variation variation, RandomSource& random);

}  // namespace kp::server
