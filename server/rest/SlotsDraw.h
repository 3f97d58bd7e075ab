#pragma once
// The slots game's draw: three cards from a freshly shuffled deck (CSPRNG), ranked as a Teen
// Patti hand; a paying rank wins its multiple of the stake. The labels the login sends
// (`slotRewards`) are the same multiples, so the pay table the player sees is the one paid.

#include <cstdint>
#include <string>
#include <vector>

#include "wire/PlayerData.h"
#include "server/rules/Hand.h"

namespace kp::server {

struct SlotsSpin {
  std::vector<std::string> cards;  // "heart-ace"
  std::string rank;                // the hand's name when it pays, else empty
  std::int64_t win = 0;
};

class SlotsDraw {
 public:
  static std::int64_t Multiplier(Category category);
  static SlotsDataResponse Labels();
  static SlotsSpin Spin(std::int64_t stake);
  static SlotsSpin Settle(const Hand& hand, std::int64_t stake);  // throws on overflow
};

}  // namespace kp::server
