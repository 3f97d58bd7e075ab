/*
 * Makes the 52 faces of a standard deck, suit by suit and ace to king within each.
 */
#include "table/Cards.h"

#include <array>
#include <string_view>

namespace kp {

std::vector<Cards::CardImage> Cards::StandardDeck(bool fourColour) {
    constexpr std::array<std::string_view, 4> kSuits = {"heart", "spade", "club", "diamond"};
    constexpr std::array<std::string_view, 13> kRanks = {
        "ace", "two", "three", "four", "five", "six", "seven",
        "eight", "nine", "ten", "jack", "queen", "king"};
    std::vector<CardImage> deck;
    deck.reserve(kSuits.size() * kRanks.size());
    for (std::string_view suit : kSuits) {
        for (std::string_view rank : kRanks) {
            std::string name = std::string(suit) + "-" + std::string(rank);
            // Only the sprite carries the four-colour mark; the name stays "club-ace" in both
            // decks, so a lookup by name works with either.
            std::string sprite = "card:" + name + (fourColour ? std::string(kFourColourMark) : "");
            deck.push_back({std::move(name), std::move(sprite)});
        }
    }
    return deck;
}

}  // namespace kp
