/*
 * Turns each card's rank and suit words into numbers, marks which cards are jokers, then tries the
 * cards a joker may become and returns the name of the strongest category found. The order of the
 * constant lists matters: a position in kRanks is the card's strength, and a Category value is an
 * index into kNames. Nothing is kept between calls.
 */
#include "table/HandName.h"

#include <algorithm>
#include <string>

namespace kp {

namespace {

constexpr std::array<std::string_view, 13> kRanks = {"two",  "three", "four", "five", "six",
                                                     "seven", "eight", "nine", "ten",  "jack",
                                                     "queen", "king",  "ace"};
constexpr std::array<std::string_view, 4> kSuits = {"heart", "spade", "club", "diamond"};

struct Card {
  int rank;  // 0 = two ... 12 = ace
  int suit;
};

template <std::size_t N>
std::optional<int> IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<int>(it - names.begin());
}

// Ordered from weakest to strongest, because BestCategory picks with std::max; a new value must be
// placed by strength.
enum Category { kHighCard, kPair, kColor, kSequence, kPureSequence, kTrail };

bool IsSequence(std::array<int, 3> ranks) {
  std::sort(ranks.begin(), ranks.end());
  if (ranks[0] + 1 == ranks[1] && ranks[1] + 1 == ranks[2]) return true;
  return ranks == std::array<int, 3>{0, 1, 12};  // ace-two-three
}

Category CategoryOf(const std::array<Card, 3>& c) {
  const std::array<int, 3> ranks{c[0].rank, c[1].rank, c[2].rank};
  const bool sameSuit = c[0].suit == c[1].suit && c[1].suit == c[2].suit;
  // Tested from strongest to weakest, so the first match wins. A joker may copy another card, so a
  // hand can be a pair and of one suit at once, and must then come out as Color.
  if (ranks[0] == ranks[1] && ranks[1] == ranks[2]) return kTrail;
  const bool sequence = IsSequence(ranks);
  if (sequence && sameSuit) return kPureSequence;
  if (sequence) return kSequence;
  if (sameSuit) return kColor;
  if (ranks[0] == ranks[1] || ranks[1] == ranks[2] || ranks[0] == ranks[2]) return kPair;
  return kHighCard;
}

// The best category with each joker standing for any card.
Category BestCategory(std::array<Card, 3> cards, const std::array<bool, 3>& jokers,
                      std::size_t from = 0) {
  // Fills the first joker at or after `from` and recurses for the next one. King, king and a joker
  // reach Trail when the joker tries rank 11, which ends the rank loop early.
  for (std::size_t k = from; k < 3; ++k) {
    if (!jokers[k]) continue;
    Category best = kHighCard;
    for (int rank = 0; rank < 13 && best != kTrail; ++rank)
      for (int suit = 0; suit < 4; ++suit) {
        cards[k] = {rank, suit};
        best = std::max(best, BestCategory(cards, jokers, k + 1));
      }
    return best;
  }
  return CategoryOf(cards);
}

std::array<bool, 3> VariationJokers(const std::array<Card, 3>& c, std::string_view variation) {
  std::array<bool, 3> jokers{};
  if (variation == "AK47") {
    for (std::size_t k = 0; k < 3; ++k) {
      const int r = c[k].rank;
      jokers[k] = r == 12 || r == 11 || r == 2 || r == 5;  // ace, king, four, seven
    }
  } else if (variation == "LowJoker" || variation == "HighJoker") {
    const bool low = variation == "LowJoker";
    std::size_t pick = 0;
    // The strict comparison keeps the earlier card on a tie: ranks 4, 4, 9 under "LowJoker" mark
    // the first card alone.
    for (std::size_t k = 1; k < 3; ++k)
      if (low ? c[k].rank < c[pick].rank : c[k].rank > c[pick].rank) pick = k;
    jokers[pick] = true;
  }
  return jokers;
}

constexpr std::array<std::string_view, 6> kNames = {"High Card", "Pair",          "Color",
                                                    "Sequence",  "Pure Sequence", "Trail"};

}  // namespace

std::optional<std::string_view> HandName(const std::array<CardsArray, 3>& wire,
                                         std::string_view variation) {
  std::array<Card, 3> cards{};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto rank = IndexOf(kRanks, wire[k].rank);
    const auto suit = IndexOf(kSuits, wire[k].type);
    if (!rank || !suit) return std::nullopt;
    cards[k] = {*rank, *suit};
  }
  std::array<bool, 3> jokers = VariationJokers(cards, variation);
  for (std::size_t k = 0; k < 3; ++k) jokers[k] = jokers[k] || wire[k].var.has_value();
  return kNames[BestCategory(cards, jokers)];
}

}  // namespace kp
