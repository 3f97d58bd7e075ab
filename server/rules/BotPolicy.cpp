#include "server/rules/BotPolicy.h"

#include <algorithm>

namespace kp::server {

namespace {

double Chance(RandomSource& random) { return random.Below(1000) / 1000.0; }

// Where the hand sits among all hands of its kind, roughly as often as each kind is dealt.
double ClassicStrength(const HandValue& v) {
  const double top = v.keys[0] / 15.0;
  switch (v.category) {
    case Category::Trail: return 0.97 + 0.03 * top;
    case Category::PureSequence: return 0.94 + 0.03 * top;
    case Category::Sequence: return 0.88 + 0.06 * top;
    case Category::Colour: return 0.80 + 0.08 * top;
    case Category::Pair: return 0.60 + 0.20 * (v.keys[0] / 14.0);
    case Category::HighCard: break;
  }
  return 0.60 * std::clamp((v.keys[0] - 5) / 9.0 + v.keys[1] / 140.0, 0.0, 1.0);
}

bool CanCover(const BotView& view, std::int64_t multiplier) {
  return std::holds_alternative<Bet>(
      CheckChaal(view.limits, view.stake, view.seen, multiplier, view.chips));
}

BotDecision BlindTurn(const BotView& view, RandomSource& random) {
  const bool mustSee = view.blindBets >= view.limits.maxBlind;
  if (mustSee || Chance(random) < 0.25 + 0.15 * view.blindBets) return {BotMove::See, 1};
  if (view.activePlayers == 2 && view.blindBets >= 2 && Chance(random) < 0.3) {
    return {BotMove::Show, 1};
  }
  if (CanCover(view, 1)) return {BotMove::Chaal, 1};
  return {BotMove::Pack, 1};
}

BotDecision SeenTurn(const BotView& view, RandomSource& random) {
  const double strength = HandStrength(view.cards, view.variation);
  const double luck = Chance(random);
  if (!CanCover(view, 1)) return {BotMove::Pack, 1};
  if (strength < 0.25 + 0.2 * luck) return {BotMove::Pack, 1};
  // Two middling hands would neither pack nor ask to see each other, and at a table without a
  // pot limit their game would go on for thousands of turns: they call for the show too, less
  // often than a strong hand does.
  if (view.activePlayers == 2 && luck < (strength > 0.55 ? 0.35 : 0.1)) return {BotMove::Show, 1};
  if (view.sideShowAllowed && strength > 0.45 && strength < 0.8 && luck < 0.3) {
    return {BotMove::SideShow, 1};
  }
  if (view.forceAllowed && strength > 0.7 && luck < 0.1) return {BotMove::ForceSideShow, 1};
  if (strength > 0.75 && luck < 0.5 && CanCover(view, 2)) return {BotMove::Chaal, 2};
  return {BotMove::Chaal, 1};
}

}  // namespace

double HandStrength(const Hand& cards, Variation variation) {
  const double classic = ClassicStrength(Evaluate(cards, variation));
  return variation == Variation::Muflis ? 1.0 - classic : classic;
}

BotDecision DecideTurn(const BotView& view, RandomSource& random) {
  return view.seen ? SeenTurn(view, random) : BlindTurn(view, random);
}

bool AcceptSideShow(const Hand& cards, Variation variation, RandomSource& random) {
  return HandStrength(cards, variation) > 0.3 + 0.3 * Chance(random);
}

}  // namespace kp::server
