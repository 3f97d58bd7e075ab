/*
 * Builds the 52 cards in order, shuffles them in place and deals by moving an index, so drawn
 * cards stay in the vector.
 */
#include "server/rules/Deck.h"

#include <stdexcept>
#include <utility>

namespace kp::server {

std::vector<Card> Deck::Ordered() {
  std::vector<Card> cards;
  cards.reserve(52);
  for (Suit suit : {Suit::Heart, Suit::Spade, Suit::Club, Suit::Diamond}) {
    for (int rank = 2; rank <= kAce; ++rank) cards.push_back(Card{rank, suit});
  }
  return cards;
}

Deck Deck::Shuffled(RandomSource& random) {
  std::vector<Card> cards = Ordered();
  for (std::size_t i = cards.size() - 1; i > 0; --i) {
    // The bound i + 1 lets a card stay where it is; without that, some orders could never come up.
    const std::size_t j = random.Below(static_cast<std::uint32_t>(i + 1));
    std::swap(cards[i], cards[j]);
  }
  return Deck(std::move(cards));
}

Card Deck::Draw() {
  if (next_ >= cards_.size()) throw std::out_of_range("deck used up");
  return cards_[next_++];
}

}  // namespace kp::server
