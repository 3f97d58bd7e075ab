#pragma once
// The 52 cards of one game, shuffled once and dealt from the top.

#include <vector>

#include "server/rules/Card.h"
#include "server/rules/Random.h"

namespace kp::server {

class Deck {
 public:
  // A full deck in a fixed order (suits by suit, ranks ascending).
  static std::vector<Card> Ordered();
  // Fisher-Yates over the full deck with the given source.
  static Deck Shuffled(RandomSource& random);
  // A deck whose first cards are exactly these (tests stack the deal this way).
  explicit Deck(std::vector<Card> cards) : cards_(std::move(cards)) {}

  // Throws std::out_of_range when the deck is used up.
  Card Draw();
  std::size_t Left() const { return cards_.size() - next_; }

 private:
  std::vector<Card> cards_;
  std::size_t next_ = 0;
};

}  // namespace kp::server
