#pragma once
// A playing card as the table deals and sends it. Plain values; the wire words ("heart",
// "ace"...) are the names of the client's card pictures ("heart-ace").

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace kp::server {

enum class Suit { Heart, Spade, Club, Diamond };

// Ace is high (14); A-2-3 is handled where sequences are ranked.
struct Card {
  int rank = 2;  // 2..14
  Suit suit = Suit::Heart;

  friend bool operator==(const Card&, const Card&) = default;
};

constexpr int kAce = 14;
constexpr int kKing = 13;
constexpr int kQueen = 12;
constexpr int kJack = 11;

std::string_view RankWord(int rank);
std::string_view SuitWord(Suit suit);
std::optional<Card> ParseCard(std::string_view suitWord, std::string_view rankWord);
// "heart-ace", for logs and test tables.
std::string CardName(const Card& card);

}  // namespace kp::server
