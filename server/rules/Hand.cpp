/*
 * Turns three cards into a category and keys that compare directly, so ranking two hands comes
 * down to comparing two values. Evaluate finds the variation's jokers, settles hands with two or
 * three of them itself and leaves the rest to EvaluateClassic, once per candidate card when there
 * is one joker. Muflis is scored like a classic hand and only Compare turns the result round, so a
 * HandValue alone still follows the classic order.
 */
#include "server/rules/Hand.h"

#include <algorithm>
#include <functional>

namespace kp::server {

namespace {

constexpr int kSequenceAKQ = 15;  // above every high-card key
// Above K-Q-J, whose key is 13, and below A-K-Q.
constexpr int kSequenceA23 = 14;

std::optional<int> SequenceKey(const std::array<int, 3>& desc) {
  // The ranks must come in descending order. A-2-3 then arrives as 14, 3, 2, which the run test
  // below would reject.
  if (desc[0] == kAce && desc[1] == 3 && desc[2] == 2) return kSequenceA23;
  if (desc[0] != desc[1] + 1 || desc[1] != desc[2] + 1) return std::nullopt;
  return desc[0] == kAce ? kSequenceAKQ : desc[0];
}

// Tries all 52 cards in the joker's place, even those already in the hand, and keeps the highest
// value. The starting value, a high card with zero keys, loses to every real hand.
HandValue BestWithOneJoker(Hand hand, std::size_t joker) {
  HandValue best{};
  for (Suit suit : {Suit::Heart, Suit::Spade, Suit::Club, Suit::Diamond}) {
    for (int rank = 2; rank <= kAce; ++rank) {
      hand[joker] = Card{rank, suit};
      best = std::max(best, EvaluateClassic(hand));
    }
  }
  return best;
}

std::size_t ExtremeCard(const Hand& hand, bool lowest) {
  std::size_t at = 0;
  for (std::size_t i = 1; i < hand.size(); ++i) {
    // The strict comparison keeps the earlier card when ranks are equal.
    if (lowest ? hand[i].rank < hand[at].rank : hand[i].rank > hand[at].rank) at = i;
  }
  return at;
}

}  // namespace

std::optional<Variation> ParseVariation(std::string_view varType) {
  if (varType == "muflis") return Variation::Muflis;
  if (varType == "AK47") return Variation::AK47;
  if (varType == "LowJoker") return Variation::LowJoker;
  if (varType == "HighJoker") return Variation::HighJoker;
  return std::nullopt;
}

std::string_view VariationName(Variation variation) {
  switch (variation) {
    case Variation::Muflis: return "muflis";
    case Variation::AK47: return "AK47";
    case Variation::LowJoker: return "LowJoker";
    case Variation::HighJoker: return "HighJoker";
    case Variation::Classic: break;
  }
  return "";
}

HandValue EvaluateClassic(const Hand& hand) {
  std::array<int, 3> r{hand[0].rank, hand[1].rank, hand[2].rank};
  std::sort(r.begin(), r.end(), std::greater<>());
  const bool flush = hand[0].suit == hand[1].suit && hand[1].suit == hand[2].suit;
  // After the sort, equal ends mean three equal ranks. Testing this first keeps trails out of the
  // pair cases below.
  if (r[0] == r[2]) return {Category::Trail, {r[0], 0, 0}};
  if (auto seq = SequenceKey(r)) {
    return {flush ? Category::PureSequence : Category::Sequence, {*seq, 0, 0}};
  }
  if (flush) return {Category::Colour, r};
  // The pair's rank leads and the odd card follows, so 9-9-4 gives keys 9, 4 while 4-4-9 gives 4,
  // 9.
  if (r[0] == r[1]) return {Category::Pair, {r[0], r[2], 0}};
  if (r[1] == r[2]) return {Category::Pair, {r[1], r[0], 0}};
  return {Category::HighCard, r};
}

std::array<bool, 3> Jokers(const Hand& hand, Variation variation) {
  std::array<bool, 3> jokers{};
  switch (variation) {
    case Variation::AK47:
      for (std::size_t i = 0; i < 3; ++i) {
        const int rank = hand[i].rank;
        jokers[i] = rank == kAce || rank == kKing || rank == 4 || rank == 7;
      }
      break;
    case Variation::LowJoker: jokers[ExtremeCard(hand, true)] = true; break;
    case Variation::HighJoker: jokers[ExtremeCard(hand, false)] = true; break;
    case Variation::Classic:
    case Variation::Muflis: break;
  }
  return jokers;
}

HandValue Evaluate(const Hand& hand, Variation variation) {
  const auto jokers = Jokers(hand, variation);
  const auto count = std::count(jokers.begin(), jokers.end(), true);
  // Only AK47 yields more than one joker: 4-7-K counts as three aces here, and 4-7-9 as three
  // nines below.
  if (count == 3) return {Category::Trail, {kAce, 0, 0}};
  if (count == 2) {
    // Two jokers copy the third card: a trail, and no trail is better than the only one.
    for (std::size_t i = 0; i < 3; ++i) {
      if (!jokers[i]) return {Category::Trail, {hand[i].rank, 0, 0}};
    }
  }
  if (count == 1) {
    // LowJoker on 9-9-5 replaces the 5 and finds a trail of nines.
    return BestWithOneJoker(
        hand, static_cast<std::size_t>(std::find(jokers.begin(), jokers.end(), true) -
                                       jokers.begin()));
  }
  return EvaluateClassic(hand);
}

int Compare(const Hand& a, const Hand& b, Variation variation) {
  const HandValue va = Evaluate(a, variation);
  const HandValue vb = Evaluate(b, variation);
  const int classic = va > vb ? 1 : (va < vb ? -1 : 0);
  // A tie stays 0 when negated, so equal hands still split the pot.
  return variation == Variation::Muflis ? -classic : classic;
}

std::string_view Describe(const HandValue& value) {
  switch (value.category) {
    case Category::Trail: return "Trail";
    case Category::PureSequence: return "Pure Sequence";
    case Category::Sequence: return "Sequence";
    case Category::Colour: return "Color";
    case Category::Pair: return "Pair";
    case Category::HighCard: break;
  }
  return "High Card";
}

}  // namespace kp::server
