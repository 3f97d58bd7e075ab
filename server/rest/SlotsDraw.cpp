/*
 * Deals three cards, ranks them and turns the rank into a win. Spin supplies the random hand and
 * Settle does the arithmetic, so a chosen hand can be settled without chance. Labels reads the
 * same multiples that Settle pays.
 */
#include "server/rest/SlotsDraw.h"

#include <stdexcept>

#include "server/rules/Deck.h"
#include "server/rules/Random.h"

namespace kp::server {

std::int64_t SlotsDraw::Multiplier(Category category) {
  switch (category) {
    case Category::Trail: return 50;
    case Category::PureSequence: return 25;
    case Category::Sequence: return 10;
    case Category::Colour: return 5;
    case Category::Pair: return 2;
    case Category::HighCard: return 0;
  }
  return 0;
}

SlotsDataResponse SlotsDraw::Labels() {
  auto label = [](Category c) { return std::to_string(Multiplier(c)); };
  return {label(Category::Trail), label(Category::PureSequence), label(Category::Sequence),
          label(Category::Colour), label(Category::Pair)};
}

SlotsSpin SlotsDraw::Settle(const Hand& hand, std::int64_t stake) {
  SlotsSpin spin;
  for (auto& card : hand) spin.cards.push_back(CardName(card));
  auto value = EvaluateClassic(hand);
  auto multiplier = Multiplier(value.category);
  // A stake of 100 wins 200 on a pair; a high card wins 0 and leaves the rank empty. A product
  // beyond 64 bits throws.
  if (__builtin_mul_overflow(stake, multiplier, &spin.win)) throw std::overflow_error("slots win");
  if (spin.win > 0) spin.rank = std::string(Describe(value));
  return spin;
}

SlotsSpin SlotsDraw::Spin(std::int64_t stake) {
  SecureRandom random;
  auto deck = Deck::Shuffled(random);
  Hand hand{deck.Draw(), deck.Draw(), deck.Draw()};
  return Settle(hand, stake);
}

}  // namespace kp::server
