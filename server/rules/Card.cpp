/*
 * Translates between cards and their wire words through two tables in which the position carries
 * the meaning: suits follow the order of the enum and ranks start at two, so neither table can be
 * reordered alone.
 */
#include "server/rules/Card.h"

#include <array>

namespace kp::server {

namespace {

constexpr std::array<std::string_view, 13> kRankWords = {
    "two", "three", "four", "five", "six", "seven", "eight",
    "nine", "ten", "jack", "queen", "king", "ace"};
constexpr std::array<std::string_view, 4> kSuitWords = {"heart", "spade", "club", "diamond"};

}  // namespace

std::string_view RankWord(int rank) {
  if (rank < 2 || rank > kAce) return "";
  // Rank 14 becomes index 12, the ace; the check above keeps other numbers from reaching past the
  // table.
  return kRankWords[static_cast<std::size_t>(rank - 2)];
}

std::string_view SuitWord(Suit suit) { return kSuitWords[static_cast<std::size_t>(suit)]; }

std::optional<Card> ParseCard(std::string_view suitWord, std::string_view rankWord) {
  Card card;
  bool suitFound = false;
  for (std::size_t s = 0; s < kSuitWords.size(); ++s) {
    if (kSuitWords[s] == suitWord) {
      card.suit = static_cast<Suit>(s);
      suitFound = true;
    }
  }
  for (std::size_t r = 0; r < kRankWords.size(); ++r) {
    // A rank counts only once the suit is known, so an unknown suit ends in nullopt.
    if (kRankWords[r] == rankWord && suitFound) {
      card.rank = static_cast<int>(r) + 2;
      return card;
    }
  }
  return std::nullopt;
}

std::string CardName(const Card& card) {
  return std::string(SuitWord(card.suit)) + "-" + std::string(RankWord(card.rank));
}

}  // namespace kp::server
