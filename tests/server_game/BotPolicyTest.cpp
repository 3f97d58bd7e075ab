#include "server/rules/BotPolicy.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "server_game/CardText.h"

namespace kp::server {
namespace {

// Every value of the range in turn, so a run of turns meets every outcome of a chance.
class SweepingRandom : public RandomSource {
 public:
  std::uint32_t Below(std::uint32_t bound) override { return (next_++ * 7919u) % bound; }

 private:
  std::uint32_t next_ = 0;
};

BotView TwoLeftAtANoLimitTable(const char* hand) {
  BotView view;
  view.cards = test::H(hand);
  view.seen = true;
  view.stake = 2000;
  view.chips = 10'000'000;
  view.pot = 50'000;
  view.activePlayers = 2;
  view.limits.boot = 1000;
  view.limits.limitType = false;
  return view;
}

// A game between two bots ends: whatever their hands, one of them calls for the show within a
// few dozen turns, rather than both calling each other's chaal until their chips run out.
TEST(BotPolicy, TwoBotsLeftEndTheirGameWithAShow) {
  for (const char* hand : {"Ah Kd 9c", "Qh Jd 7c", "8h 8d 3c", "Ah Kh Qh"}) {
    SCOPED_TRACE(hand);
    SweepingRandom random;
    const BotView view = TwoLeftAtANoLimitTable(hand);
    int turns = 0;
    BotMove move = BotMove::Chaal;
    while (turns < 60 && move == BotMove::Chaal) move = DecideTurn(view, random).move, ++turns;
    EXPECT_NE(move, BotMove::Chaal) << "still calling after " << turns << " turns";
  }
}

}  // namespace
}  // namespace kp::server
