#include "server/rules/Hand.h"

#include <gtest/gtest.h>

#include "server/rules/Deck.h"
#include "server_game/CardText.h"

namespace kp::server {
namespace {

using test::H;

struct Duel {
  const char* a;
  const char* b;
  int expected;  // sign of Compare(a, b)
};

void ExpectDuels(Variation variation, std::initializer_list<Duel> duels) {
  for (const Duel& d : duels) {
    const int got = Compare(H(d.a), H(d.b), variation);
    const int sign = (got > 0) - (got < 0);
    EXPECT_EQ(sign, d.expected) << d.a << " vs " << d.b << " in "
                                << VariationName(variation);
    const int back = Compare(H(d.b), H(d.a), variation);
    EXPECT_EQ((back > 0) - (back < 0), -d.expected) << "not antisymmetric: " << d.a;
  }
}

TEST(HandRanking, ClassicOrderOfKindsAndWithinKinds) {
  ExpectDuels(Variation::Classic, {
      {"2h 2s 2c", "Ah Kh Qh", 1},   // lowest trail beats highest pure sequence
      {"Ah As Ac", "Kh Ks Kc", 1},
      {"4h 3h 2h", "Ah Ks Qc", 1},   // pure sequence beats any sequence
      {"4h 3s 2c", "Ah Kh Jh", 1},   // sequence beats colour
      {"2h 4h 6h", "Ah As Kc", 1},   // colour beats pair
      {"2h 2s 3c", "Ah Ks Jc", 1},   // pair beats high card
      {"Ah Kh Qh", "Ah 2h 3h", 1},   // A-K-Q above A-2-3
      {"Ah 2h 3h", "Kh Qh Jh", 1},   // A-2-3 second
      {"As 2h 3c", "Ks Qh Jc", 1},
      {"5s 4h 3c", "4s 3h 2c", 1},
      {"Qh Kh Ah", "Ah Qh Kh", 0},   // order of cards is irrelevant
      {"Ah Kh Qh", "As Ks Qs", 0},   // suits never break a tie
      {"Ks Kh 2c", "Qs Qh Ac", 1},   // pair rank before kicker
      {"Ks Kh 3c", "Kd Kc 2h", 1},   // then the kicker
      {"Ks Kh 3c", "Kd Kc 3h", 0},
      {"Ah 9h 2h", "Ks Qs Js", -1},  // a colour never beats a sequence
      {"Ah Th 2h", "Ah 9h 8h", 1},   // colours compare high card first
      {"As Ts 2c", "Ah 9s 8c", 1},
      {"As Ts 3c", "Ah Ts 2c", 1},
      {"As Ts 3c", "Ad Th 3h", 0},
      {"Ah Kh 2s", "Ah Qh Js", 1},   // A-K-2 is no sequence: high card A-K
  });
}

TEST(HandRanking, MuflisReversesEveryComparison) {
  ExpectDuels(Variation::Muflis, {
      {"2h 3s 5c", "2s 3c 6d", 1},   // the lowest high card wins
      {"2h 3s 5c", "2s 2c 3d", 1},   // high card beats a pair
      {"Ah As Ac", "2h 3s 5c", -1},  // a trail is the worst hand
      {"Ah Kh Qh", "Ah 2h 3h", -1},
      {"Ks Kh 3c", "Kd Kc 3h", 0},   // ties stay ties
  });
}

TEST(HandRanking, JokersStandForTheBestCard) {
  ExpectDuels(Variation::AK47, {
      {"As 9h 2c", "Qs Qh Qc", -1},  // one joker: at best a pair of nines
      {"As Kh 2c", "Qs Qh Qc", -1},  // two jokers copy the two: trail of twos loses to queens
      {"As Kh 3c", "2s 2h 2c", 1},   // trail of threes beats trail of twos
      {"As Kh 7c", "Qs Qh Qc", 1},   // three jokers: trail of aces
      {"4h 5h 6h", "9s 9h 9c", -1},  // 4 joker, 5-6 suited: at best a pure sequence
      {"4h 5h 6h", "Ts Jh Qs", 1},   // the four makes 7-6-5 of hearts: pure beats plain
      {"Ts 9h 2c", "Td 9c 2s", 0},   // no jokers: as in classic
  });
  ExpectDuels(Variation::LowJoker, {
      {"2h Ks Kc", "Qs Qh Qc", 1},   // the 2 turns the pair of kings into a trail
      {"2h 9s 5c", "8h 7d 3c", -1},  // pair of nines loses to the 9-8-7 the three completes
      {"3h 3s Kc", "Qs Qh 4c", -1},  // one three only is a joker: kings, not a trail
  });
  ExpectDuels(Variation::HighJoker, {
      {"Ah 2s 3c", "Ks Kh Kc", -1},  // the ace stays an ace-2-3 sequence at best
      {"Ah 2s 2c", "Ks Kh Kc", -1},  // trail of twos
      {"Ah 2s 2c", "Kh Qh Jh", 1},
  });
}

TEST(HandRanking, JokerMarksFollowTheVariation) {
  struct Case {
    Variation variation;
    const char* hand;
    std::array<bool, 3> jokers;
  } cases[] = {
      {Variation::AK47, "As 9h 7c", {true, false, true}},
      {Variation::AK47, "Kd 4h 2c", {true, true, false}},
      {Variation::LowJoker, "9s 2h 2c", {false, true, false}},
      {Variation::HighJoker, "9s Ah Ac", {false, true, false}},
      {Variation::Classic, "As Kh 7c", {false, false, false}},
      {Variation::Muflis, "As Kh 7c", {false, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Jokers(H(c.hand), c.variation), c.jokers) << c.hand;
  }
}

TEST(HandRanking, DescriptionsNameTheKind) {
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah As Ac"))), "Trail");
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah 2h 3h"))), "Pure Sequence");
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah 2s 3h"))), "Sequence");
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah 7h 3h"))), "Color");
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah 7s 7h"))), "Pair");
  EXPECT_EQ(Describe(EvaluateClassic(H("Ah 7s 3h"))), "High Card");
  EXPECT_EQ(Describe(Evaluate(H("Ah Ks 3h"), Variation::AK47)), "Trail");
}

TEST(HandRanking, VariationNamesRoundTrip) {
  for (const char* name : {"muflis", "AK47", "LowJoker", "HighJoker"}) {
    auto variation = ParseVariation(name);
    ASSERT_TRUE(variation) << name;
    EXPECT_EQ(VariationName(*variation), name);
  }
  EXPECT_FALSE(ParseVariation("Muflis"));
  EXPECT_FALSE(ParseVariation(""));
}

class CountingRandom : public RandomSource {
 public:
  std::uint32_t Below(std::uint32_t bound) override { return (next_++ * 7919u) % bound; }

 private:
  std::uint32_t next_ = 1;
};

TEST(Deck, ShuffledDeckHoldsEveryCardOnce) {
  CountingRandom random;
  Deck deck = Deck::Shuffled(random);
  std::vector<Card> drawn;
  while (deck.Left() > 0) drawn.push_back(deck.Draw());
  ASSERT_EQ(drawn.size(), 52u);
  for (const Card& card : Deck::Ordered()) {
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), card), 1) << CardName(card);
  }
  EXPECT_NE(drawn, Deck::Ordered());
  EXPECT_THROW(deck.Draw(), std::out_of_range);
}

TEST(Deck, SecureRandomStaysInBounds) {
  SecureRandom random;
  for (std::uint32_t bound : {1u, 2u, 3u, 52u, 1000u}) {
    for (int i = 0; i < 200; ++i) EXPECT_LT(random.Below(bound), bound);
  }
}

TEST(Cards, WireWordsRoundTrip) {
  for (const Card& card : Deck::Ordered()) {
    auto parsed = ParseCard(SuitWord(card.suit), RankWord(card.rank));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, card);
  }
  EXPECT_EQ(CardName(Card{kAce, Suit::Heart}), "heart-ace");
  EXPECT_FALSE(ParseCard("hearts", "ace"));
  EXPECT_FALSE(ParseCard("heart", "1"));
}

}  // namespace
}  // namespace kp::server
