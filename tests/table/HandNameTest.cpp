// The client's name of its own seen hand, by the table's variation and the server's joker marks.
#include "table/HandName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kp {
namespace {

// Builds one card. A joker gets the server's mark, var "1"; otherwise var keeps its default.
CardsArray C(std::string rank, std::string suit, bool joker = false) {
  CardsArray c;
  c.rank = std::move(rank);
  c.type = std::move(suit);
  if (joker) c.var = "1";
  return c;
}

// Each row gives a hand, a variation and the expected name, with `what` identifying the row in a
// failure.
TEST(HandNameTest, NamesEachCategoryByTheVariation) {
  struct Case {
    const char* what;
    std::array<CardsArray, 3> cards;
    const char* variation;
    const char* name;
  };
  // Several runs are listed out of order, so the name cannot depend on card order. An ace may end
  // a run after the king or start one before the two, but cannot link both. With AK47, a lone king
  // stands for a nine beside the real nine and gives a pair. With HighJoker, the ace does the same
  // for the eight. The server's marked two joins two fives to make a trail.
  const Case cases[] = {
      {"three of a rank", {C("nine", "heart"), C("nine", "club"), C("nine", "spade")}, "", "Trail"},
      {"run in one suit", {C("four", "heart"), C("two", "heart"), C("three", "heart")}, "", "Pure Sequence"},
      {"queen king ace", {C("queen", "club"), C("ace", "heart"), C("king", "spade")}, "", "Sequence"},
      {"ace two three", {C("ace", "club"), C("three", "heart"), C("two", "spade")}, "", "Sequence"},
      {"king ace two is no run", {C("king", "club"), C("ace", "heart"), C("two", "spade")}, "", "High Card"},
      {"one suit", {C("two", "diamond"), C("nine", "diamond"), C("king", "diamond")}, "", "Color"},
      {"two of a rank", {C("jack", "club"), C("jack", "heart"), C("two", "spade")}, "", "Pair"},
      {"nothing", {C("two", "club"), C("seven", "heart"), C("jack", "spade")}, "", "High Card"},
      {"muflis names alike", {C("jack", "club"), C("jack", "heart"), C("two", "spade")}, "muflis", "Pair"},
      // AK47: the king and the four stand for two more jacks.
      {"AK47 jokers", {C("king", "club"), C("four", "heart"), C("jack", "spade")}, "AK47", "Trail"},
      {"AK47 one joker", {C("king", "club"), C("two", "heart"), C("nine", "spade")}, "AK47", "Pair"},
      // The lowest card, a two, becomes the ten of hearts between nine and jack.
      {"low joker", {C("two", "club"), C("nine", "heart"), C("jack", "heart")}, "LowJoker", "Pure Sequence"},
      {"high joker", {C("ace", "club"), C("three", "heart"), C("eight", "spade")}, "HighJoker", "Pair"},
      {"server's mark", {C("two", "club", true), C("five", "heart"), C("five", "spade")}, "", "Trail"},
  };
  for (const Case& c : cases) {
    const auto name = HandName(c.cards, c.variation);
    // Stops the test here if there is no name, since the next line dereferences the optional.
    ASSERT_TRUE(name.has_value()) << c.what;
    EXPECT_EQ(*name, c.name) << c.what;
  }
}

// One hand has an unknown rank, the other an unknown suit. The remaining twos would make a pair,
// so an empty result shows that one unreadable card voids the whole hand.
TEST(HandNameTest, UnknownCardNamesNothing) {
  EXPECT_EQ(HandName({C("eleven", "club"), C("two", "heart"), C("two", "spade")}, ""), std::nullopt);
  EXPECT_EQ(HandName({C("two", "stars"), C("two", "heart"), C("two", "spade")}, ""), std::nullopt);
}

}  // namespace
}  // namespace kp
