// Bots at a Table: in-process players that fill the seats around a lone human and play by the
// strength of their hands, always inside the turn time.
#include <algorithm>

#include "server/game/Table.h"
#include "server/rules/BotPolicy.h"

namespace kp::server {

// Arms the fill only for a table with exactly one seated player who is human. The Pending check
// keeps a second call from pushing back a fill that is already on its way.
void Table::ScheduleBotFill() {
  if (settings_.botIds.empty() || settings_.botsPerTable <= 0) return;
  if (config_.type == "private" && !settings_.botsAtPrivateTables) return;
  if (HumanCount() == 0 || SeatedCount() != 1 || botFillTimer_.Pending()) return;
  botFillTimer_ = Later(settings_.botJoinDelay, [this] { FillWithBots(); });
}

void Table::FillWithBots() {
  // The delay may have changed the table, so the seats are counted afresh: if someone has joined
  // or the human has gone, no bot comes.
  if (HumanCount() == 0 || SeatedCount() > 1) return;
  const int wanted = 1 + static_cast<int>(random_->Below(
                             static_cast<std::uint32_t>(settings_.botsPerTable)));
  for (int added = 0; added < wanted && FreeSeat() >= 0; ++added) {
    std::optional<std::string> botId;
    owner_->With([&](TableOwner& o) { botId = o.TakeBot(); });
    if (!botId) break;
    SeatPlayer(*botId, nullptr, true);
    if (const int seat = FindSeat(*botId); seat >= 0) MaybeBotChat(seat, "Hello!", 30);
  }
}

// The ceiling is 60% of the shorter of the turn and side-show times, so one delay fits both. With
// 20 s and 10 s it is 6 s; a minimum of 2 s and a maximum of 9 s then give 2 to 6 s, both ends
// included by the +1. Cutting low to the ceiling first keeps the bounds of clamp in order.
std::chrono::milliseconds Table::BotThinkTime() {
  using std::chrono::milliseconds;
  const auto ceiling = std::min(settings_.turnTime, settings_.sideShowTime) * 6 / 10;
  const auto low = std::min(settings_.botThinkMin, ceiling);
  const auto high = std::clamp(settings_.botThinkMax, low, ceiling);
  const auto span = static_cast<std::uint32_t>((high - low).count()) + 1;
  return low + milliseconds{random_->Below(span)};
}

void Table::MaybeBotTurn(int seat) {
  if (!Player(seat).bot) return;
  const int serial = turnSerial_;
  // The seat alone can't tell this turn from a later one of the same bot, so the serial taken now
  // must still match when the timer fires.
  Arm(botTimer_, BotThinkTime(), [this, seat, serial] {
    if (phase_ == Phase::Turn && turn_ == seat && turnSerial_ == serial) BotTurn(seat);
  });
}

void Table::BotTurn(int seat) {
  SeatedPlayer& bot = Player(seat);
  auto view = [&] {
    BotView v;
    v.cards = bot.cards;
    v.variation = variation_.value_or(Variation::Classic);
    v.seen = bot.seen;
    v.blindBets = bot.blindBets;
    v.stake = stake_;
    v.chips = bot.account.chips;
    v.pot = pot_;
    v.activePlayers = PlayersInGame();
    const int previous = PreviousInGame(seat);
    v.sideShowAllowed = v.activePlayers >= 3 && bot.seen && Player(previous).seen;
    v.forceAllowed = v.activePlayers >= 3 && bot.account.forceSideShows >= settings_.forceDeduct;
    v.limits = limits_;
    return v;
  };
  BotDecision decision = DecideTurn(view(), *random_);
  // Looking at the cards does not end the turn, so the bot decides again; view() is called anew
  // and picks up `seen`. A second See becomes a chaal, so the turn does not stall.
  if (decision.move == BotMove::See) {
    ViewCards(seat);
    decision = DecideTurn(view(), *random_);
    if (decision.move == BotMove::See) decision.move = BotMove::Chaal;
  }
  try {
    switch (decision.move) {
      case BotMove::Chaal: PlayChaal(seat, decision.multiplier); return;
      case BotMove::Show: UserShow(seat); return;
      case BotMove::SideShow: AskSideShow(seat); return;
      case BotMove::ForceSideShow: ForceSideShow(seat); return;
      case BotMove::See:
      case BotMove::Pack: break;
    }
  } catch (const Refusal&) {
    // The policy guessed wrong about what the table allows: fall back to the plainest move.
    try {
      PlayChaal(seat, 1);
      return;
    } catch (const Refusal&) {
    }
  }
  // Reached when the policy packs or when both the chosen move and the plain chaal were refused.
  Pack(seat, false);
}

void Table::BotAnswerSideShow(int seat) {
  Arm(botTimer_, BotThinkTime(), [this, seat] {
    if (phase_ != Phase::SideShow || sideShowAsked_ != seat) return;
    SeatedPlayer& bot = Player(seat);
    AnswerSideShow(seat, AcceptSideShow(bot.cards, variation_.value_or(Variation::Classic),
                                        *random_));
  });
}

void Table::BotChooseVariation(int seat) {
  Arm(botTimer_, BotThinkTime(), [this, seat] {
    SetVariation(seat, static_cast<Variation>(1 + random_->Below(4)));
  });
}

void Table::MaybeBotChat(int seat, std::string_view line, int percent) {
  if (!settings_.botChat || static_cast<int>(random_->Below(100)) >= percent) return;
  Entry entry = ShortEntry(Player(seat));
  entry.messages = std::string(line);
  PushSame("send_message", {std::move(entry)});
}

}  // namespace kp::server
