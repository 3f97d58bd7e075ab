#pragma once
// Hands written the short way in test tables: "As Kh 4d" (rank then suit letter, T for ten).

#include <stdexcept>
#include <string_view>

#include "server/rules/Hand.h"

namespace kp::server::test {

inline Card C(std::string_view code) {
  static constexpr std::string_view ranks = "23456789TJQKA";
  if (code.size() != 2 || ranks.find(code[0]) == std::string_view::npos) {
    throw std::invalid_argument("bad card code");
  }
  Card card;
  card.rank = static_cast<int>(ranks.find(code[0])) + 2;
  switch (code[1]) {
    case 'h': card.suit = Suit::Heart; break;
    case 's': card.suit = Suit::Spade; break;
    case 'c': card.suit = Suit::Club; break;
    case 'd': card.suit = Suit::Diamond; break;
    default: throw std::invalid_argument("bad suit");
  }
  return card;
}

inline Hand H(std::string_view text) {
  if (text.size() != 8) throw std::invalid_argument("bad hand");
  return {C(text.substr(0, 2)), C(text.substr(3, 2)), C(text.substr(6, 2))};
}

}  // namespace kp::server::test
