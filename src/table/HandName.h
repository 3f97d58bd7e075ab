#pragma once
// The name of a three-card hand as the table shows it to its holder: "Trail", "Pure Sequence",
// "Sequence", "Color", "Pair" or "High Card". The client names only the hand it sees; ranking
// hands against each other is the server's.
//
// Jokers stand for whichever card gives the best name. A card is a joker when the server marked
// it (the card's `var`) or when the table's variation makes it one: "AK47" every ace, king, four
// and seven; "LowJoker" / "HighJoker" the one lowest or highest card (ace high). Muflis ranks
// hands the other way round but names them alike. Sequences run ace-two-three up to
// queen-king-ace.

#include <array>
#include <optional>
#include <string_view>

#include "wire/TableResponseData.h"

namespace kp {

// Null when a card's rank or suit is not one the server deals.
std::optional<std::string_view> HandName(const std::array<CardsArray, 3>& cards,
                                         std::string_view variation);

}  // namespace kp
