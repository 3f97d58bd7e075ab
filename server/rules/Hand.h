#pragma once
// Ranking of three-card hands for every variation the tables play. Pure functions.
//
// Classic order: trail > pure sequence > sequence > colour > pair > high card. Among sequences
// A-K-Q is the highest and A-2-3 the second, then K-Q-J down to 4-3-2. Suits never break a
// tie: equal hands split the pot.
// Jokers (AK47: every ace, king, four and seven; LowJoker / HighJoker: the one lowest or highest
// card of the hand, ace high, the first such card when two share the rank) stand for whichever
// card makes the best hand. Muflis reverses the classic order: the lowest hand wins.

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "server/rules/Card.h"

namespace kp::server {

using Hand = std::array<Card, 3>;

enum class Variation { Classic, Muflis, AK47, LowJoker, HighJoker };

// "muflis", "AK47", "LowJoker", "HighJoker"; nothing for any other text.
std::optional<Variation> ParseVariation(std::string_view varType);
std::string_view VariationName(Variation variation);  // "" for Classic

enum class Category { HighCard = 1, Pair, Colour, Sequence, PureSequence, Trail };

// Compares by category, then by keys (highest first); equal values are equal hands.
struct HandValue {
  Category category = Category::HighCard;
  std::array<int, 3> keys{};

  friend auto operator<=>(const HandValue&, const HandValue&) = default;
};

HandValue EvaluateClassic(const Hand& hand);
// Which of the three cards are jokers in this variation.
std::array<bool, 3> Jokers(const Hand& hand, Variation variation);
// The hand's value with its jokers standing for their best cards.
HandValue Evaluate(const Hand& hand, Variation variation);

// > 0 when a beats b, < 0 when b beats a, 0 for a tie; in the variation's own order.
int Compare(const Hand& a, const Hand& b, Variation variation);

// The winning hand's name shown to the players ("Pure Sequence", "Pair"...).
std::string_view Describe(const HandValue& value);

}  // namespace kp::server
