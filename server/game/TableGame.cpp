// The course of one game at a Table: boot, deal, variation, turns, and the end.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/game/Table.h"

namespace kp::server {

namespace {
constexpr int kSeats = 5;
}  // namespace

void Table::StartGame() {
  phase_ = Phase::Waiting;
  ClearGame();
  for (auto& seat : seats_) {
    if (!seat || RefreshChips(*seat)) continue;
    if (!seat->bot) PushTo(*seat, "outoff_chips", {ShortEntry(*seat)});
    seat->link.reset();  // he is on his way to the menu; the others hear "leave_table"
    RemovePlayer(seat->seat, {}, {});
  }
  std::vector<int> ready;
  for (int s = 0; s < kSeats; ++s) {
    if (seats_[s]) ready.push_back(s);
  }
  if (ready.size() < 2 || HumanCount() == 0) return;
  dealer_ = NextDealer(ready);
  stake_ = config_.boot;
  for (int s : ready) {
    PayToPot(s, config_.boot, "boot");
    Player(s).inGame = Player(s).dealt = true;
    Player(s).lastBet = config_.boot;  // the stake a joining player sees before anyone bets
  }
  DealCards();
  ++gamesPlayed_;
  std::vector<Entry> entries;
  for (int s : TurnOrder()) {
    Entry e = SeatEntry(Player(s));
    e.amount = std::to_string(config_.boot);
    e.totalAmount = std::to_string(pot_);
    entries.push_back(std::move(e));
  }
  PushSame("start_game", std::move(entries));
  phase_ = Phase::Between;
  Arm(phaseTimer_, TakePace(), [this] {
    if (variationTable_) ChooseVariation();
    else BeginTurn(NextInGame(dealer_));
  });
}

// Reads the balance again (a purchase may have landed since) and keeps bots in chips.
bool Table::RefreshChips(SeatedPlayer& player) {
  auto account = ledger_.Find(player.Id());
  if (!account) return false;
  player.account.chips = account->chips;
  player.account.forceSideShows = account->forceSideShows;
  const std::int64_t floor = config_.boot * 20;
  if (player.bot && player.account.chips < floor) {
    const std::int64_t target =
        settings_.botMinChips > 0 ? std::max(settings_.botMinChips, floor) : config_.boot * 200;
    player.account.chips = ledger_.Credit(player.Id(), target - player.account.chips, "bot_topup");
  }
  return player.account.chips >= config_.boot;
}

int Table::NextDealer(const std::vector<int>& ready) const {
  for (int step = 1; step <= kSeats; ++step) {
    const int s = ((dealer_ + step) % kSeats + kSeats) % kSeats;
    if (std::find(ready.begin(), ready.end(), s) != ready.end()) return s;
  }
  return ready.front();
}

void Table::DealCards() {
  std::vector<Card> cards = std::move(stacked_);
  stacked_.clear();
  Deck deck = Deck::Shuffled(*random_);
  if (!cards.empty()) {
    for (const Card& card : Deck::Ordered()) {
      if (std::find(cards.begin(), cards.end(), card) == cards.end()) cards.push_back(card);
    }
    deck = Deck(std::move(cards));
  }
  for (int s : TurnOrder()) {
    SeatedPlayer& player = Player(s);
    if (!player.dealt) continue;
    for (Card& card : player.cards) card = deck.Draw();
  }
}

void Table::ChooseVariation() {
  chooser_ = seats_[dealer_] && seats_[dealer_]->inGame ? dealer_ : NextInGame(dealer_);
  if (chooser_ < 0) return;
  phase_ = Phase::ChoosingVariation;
  Entry entry = ShortEntry(Player(chooser_));
  entry.variation = std::string("1");
  PushSame("select_variations", {std::move(entry)});
  const int chooser = chooser_;
  Arm(phaseTimer_, settings_.variationTime, [this, chooser] {
    SetVariation(chooser, static_cast<Variation>(1 + random_->Below(4)));
  });
  if (Player(chooser_).bot) BotChooseVariation(chooser_);
}

void Table::SetVariation(int seat, Variation variation) {
  if (phase_ != Phase::ChoosingVariation || seat != chooser_) return;
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  variation_ = variation;
  chooser_ = -1;
  Entry chosen;
  chosen.var_type = std::string(VariationName(variation));
  PushSame("set_variations", {std::move(chosen)});
  // Only a player who has already looked needs his cards again, now with the jokers marked.
  for (const auto& seatOf : seats_) {
    if (seatOf && seatOf->inGame && seatOf->seen) {
      PushTo(*seatOf, "view_cards_var", {WithCards(SeatEntry(*seatOf), *seatOf)});
    }
  }
  BeginTurn(NextInGame(dealer_));
}

void Table::BeginTurn(int seat) {
  if (seat < 0) return;
  phase_ = Phase::Turn;
  turn_ = seat;
  ++turnSerial_;
  SeatedPlayer& player = Player(seat);
  if (!player.seen && player.blindBets >= limits_.maxBlind) ViewCards(seat);
  turnStarted_ = strand_->Now();
  PushSame("active_users_on_table", ActiveEntries());
  PushSame("user_turn", {SeatEntry(player)});
  Arm(phaseTimer_, settings_.turnTime, [this] { TurnTimedOut(); });
  MaybeBotTurn(seat);
}

void Table::TurnTimedOut() {
  if (phase_ != Phase::Turn) return;
  ++Player(turn_).missedTurns;
  Pack(turn_, true);
}

void Table::PlayChaal(int seat, std::int64_t multiplier) {
  RequireTurn(seat);
  SeatedPlayer& player = Player(seat);
  auto checked = CheckChaal(limits_, stake_, player.seen, multiplier, player.account.chips);
  if (auto* refusal = std::get_if<BetRefusal>(&checked)) throw Refusal(refusal->reason);
  const Bet bet = std::get<Bet>(checked);
  PayToPot(seat, bet.amount, "chaal");
  stake_ = bet.newStake;
  if (!player.seen) ++player.blindBets;
  player.lastBet = bet.amount;
  player.missedTurns = 0;
  Entry entry = SeatEntry(player);
  entry.amount = std::to_string(bet.amount);
  entry.totalAmount = std::to_string(pot_);
  PushSame("play_chaal", {std::move(entry)});
  phase_ = Phase::Between;
  phaseTimer_.Cancel();
  if (PotLimitReached(limits_, pot_)) {
    Arm(phaseTimer_, TakePace(), [this] { PotLimitOver(); });
  } else {
    AfterMove(TakePace());
  }
}

void Table::Pack(int seat, bool timedOut) {
  if (!timedOut) RequireTurn(seat);
  SeatedPlayer& player = Player(seat);
  player.inGame = false;
  PushSame("pack", {SeatEntry(player)});
  AfterFold(true);
}

void Table::AfterFold(bool wasTurn) {
  const int left = PlayersInGame();
  if (left == 1) {
    FinishWith({NextInGame(-1)}, false);
    return;
  }
  if (left == 0) {
    GameFinished();
    return;
  }
  if (wasTurn) {
    phase_ = Phase::Between;
    AfterMove(TakePace());
  }
}

void Table::ViewCards(int seat) {
  SeatedPlayer& player = Player(seat);
  if (!GameOn() || !player.inGame) throw Refusal("You are not playing");
  if (player.seen) throw Refusal("Cards already seen");
  player.seen = true;
  Push("view_cards", [&](const SeatedPlayer& viewer) {
    Entry entry = SeatEntry(player);
    if (viewer.seat == player.seat) entry = WithCards(std::move(entry), player);
    return std::vector<Entry>{std::move(entry)};
  });
}

void Table::AfterMove(std::chrono::milliseconds pause) {
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  Arm(phaseTimer_, pause, [this] { NextTurn(); });
}

void Table::NextTurn() {
  if (!GameOn() || PlayersInGame() < 2) return;
  BeginTurn(NextInGame(turn_));
}

void Table::PotLimitOver() {
  std::vector<int> winners;
  std::vector<Entry> entries;
  const Variation variation = variation_.value_or(Variation::Classic);
  for (int s : TurnOrder()) {
    const SeatedPlayer& player = Player(s);
    if (!player.inGame) continue;
    entries.push_back(WithCards(SeatEntry(player), player));
    if (winners.empty()) {
      winners.push_back(s);
      continue;
    }
    const int cmp = Compare(player.cards, Player(winners[0]).cards, variation);
    if (cmp > 0) winners.clear();
    if (cmp >= 0) winners.push_back(s);
  }
  Push(
      "pot_limit_over", [&](const SeatedPlayer&) { return entries; }, {},
      "Pot limit reached! Best hand wins.");
  FinishWith(std::move(winners), true);
}

void Table::FinishWith(std::vector<int> winners, bool showHands) {
  phase_ = Phase::Ending;
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  turn_ = -1;
  const Variation variation = variation_.value_or(Variation::Classic);
  std::vector<Entry> cardEntries;
  for (int w : winners) {
    Entry entry = SeatEntry(Player(w));
    if (showHands) entry.msg = std::string(Describe(Evaluate(Player(w).cards, variation)));
    cardEntries.push_back(std::move(entry));
  }
  PushSame("user_winner_card", std::move(cardEntries));
  PayWinners(winners);
  GameFinished();
}

void Table::PayWinners(const std::vector<int>& winners) {
  const std::int64_t pot = pot_;
  std::vector<int> ordered;
  for (int s : TurnOrder()) {
    if (std::find(winners.begin(), winners.end(), s) != winners.end()) ordered.push_back(s);
  }
  std::vector<Entry> entries;
  std::vector<Entry> olc;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    SeatedPlayer& player = Player(ordered[i]);
    const std::int64_t share =
        ShareOf(pot, static_cast<int>(ordered.size()), static_cast<int>(i));
    player.account.chips = ledger_.Credit(player.Id(), share, "win");
    pot_ -= share;
    potMirror_ = pot_;
    Entry entry = SeatEntry(player);
    entry.totalAmount = std::to_string(pot);
    entries.push_back(std::move(entry));
    Entry won = ShortEntry(player);
    won.amount = std::to_string(share);
    won.name = player.account.name;
    won.tempname = player.account.tempname;
    won.facebook = player.account.facebook == "1" ? "true" : "false";
    olc.push_back(std::move(won));
    spdlog::info("table {} game {}: {} wins {}", config_.tbid, gamesPlayed_, player.Id(), share);
  }
  contributions_.clear();
  PushSame("user_winner", std::move(entries));
  if (config_.type == "OLC") PushSame("OLC_winning_amount", std::move(olc));
  for (int s : ordered) {
    if (Player(s).bot) MaybeBotChat(s, "Nice game!", 25);
  }
}

void Table::GameFinished() {
  if (pot_ > 0) {
    // Nobody is left to win it: everyone gets back what he put in.
    for (auto& [playerId, amount] : contributions_) ledger_.Credit(playerId, amount, "refund");
    pot_ = 0;
    potMirror_ = 0;
  }
  contributions_.clear();
  phase_ = Phase::Ending;
  std::vector<Entry> entries;
  for (const auto& seat : seats_) {
    if (seat) entries.push_back(SeatEntry(*seat));
  }
  PushSame("game_finished", std::move(entries));
  ClearGame();
  BootIdlePlayers();
  phase_ = Phase::Starting;
  Arm(phaseTimer_, TakePace() + settings_.pauseBetweenGames, [this] {
    phase_ = Phase::Waiting;
    if (SeatedCount() >= 2 && HumanCount() > 0) StartGame();
  });
}

// A player whose turns keep timing out is away: his seat goes to someone who plays.
void Table::BootIdlePlayers() {
  if (settings_.bootAfterMissedTurns <= 0) return;
  for (int s = 0; s < kSeats; ++s) {
    if (seats_[s] && !seats_[s]->bot &&
        seats_[s]->missedTurns >= settings_.bootAfterMissedTurns) {
      RemovePlayer(s, "Booted Out!", "You were removed from the table for missing your turns.");
    }
  }
}

void Table::ClearGame() {
  for (auto& seat : seats_) {
    if (!seat) continue;
    seat->inGame = seat->dealt = seat->seen = seat->forced = false;
    seat->blindBets = 0;
    seat->lastBet = 0;
  }
  turn_ = -1;
  chooser_ = -1;
  sideShowAsker_ = sideShowAsked_ = -1;
  variation_.reset();
  stake_ = config_.boot;
}

}  // namespace kp::server
