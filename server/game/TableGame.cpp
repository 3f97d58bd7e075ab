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
  phase_ = Phase::Starting;
  // The serial goes up with each start that gets this far, so every one has its own escrow name:
  // the third at table tb000001 is tb000001-3.
  potId_ = config_.tbid + "-" + std::to_string(++potSerial_);
  std::vector<std::string> bots;
  std::vector<PotPayment> boots;
  for (int s : ready) {
    if (Player(s).bot) bots.push_back(Player(s).Id());
    boots.push_back({Player(s).Id(), config_.boot, 0, "boot"});
  }
  // Top-ups first, each to what the bot lacks now: a retry after a failure tops up nothing twice.
  Record(
      [pot = potId_, boots, bots, target = BotTopUpTarget(), floor = config_.boot * 20,
       total = config_.boot * static_cast<std::int64_t>(boots.size())](Ledger& l) {
        // This job may run off the strand, so it works only on copies from its capture. With a
        // boot of 100 the floor is 2000; a bot holding 500 with a target of 20000 is credited
        // 19500.
        for (const auto& bot : bots) {
          auto account = l.Find(bot);
          if (account && account->chips < floor) l.Credit(bot, target - account->chips, "bot_topup");
        }
        return LedgerResult{l.PayIntoPot(pot, boots), total};
      },
      [this, ready](const LedgerResult& result) { GameStarted(ready, result); },
      [this](std::exception_ptr error) {
        // A balance fell below the boot since it was read (a slots spin): the next try drops him.
        try {
          std::rethrow_exception(error);
        } catch (const InsufficientChips&) {
          phase_ = Phase::Waiting;
          MaybeStart();
        }
      });
}

// Takes the balances by position: boots.balances[i] belongs to ready[i], because the payments were
// built by walking `ready` in the same order. Until the ledger has answered, no pot, contribution
// or inGame flag is touched.
void Table::GameStarted(const std::vector<int>& ready, const LedgerResult& boots) {
  dealer_ = NextDealer(ready);
  stake_ = config_.boot;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    SeatedPlayer& player = Player(ready[i]);
    player.account.chips = boots.balances[i].chips;
    pot_ += config_.boot;
    contributions_[player.Id()] += config_.boot;
    player.inGame = player.dealt = true;
    player.lastBet = config_.boot;  // the stake a joining player sees before anyone bets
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

// Reads the balance again (a purchase may have landed since). A bot below its floor counts as
// able to pay: the game's start tops him up.
bool Table::RefreshChips(SeatedPlayer& player) {
  auto account = ledger_.Find(player.Id());
  if (!account) return false;
  player.account.chips = account->chips;
  player.account.forceSideShows = account->forceSideShows;
  if (player.bot && player.account.chips < config_.boot * 20) {
    // The raised figure is only the table's copy until the start's ledger job makes the credit.
    player.account.chips = BotTopUpTarget();
  }
  return player.account.chips >= config_.boot;
}

// With a boot of 100 the floor is 2000: a botMinChips of 500 gives 2000, 5000 gives 5000, and 0 or
// less gives 200 boots, 20000.
std::int64_t Table::BotTopUpTarget() const {
  const std::int64_t floor = config_.boot * 20;
  return settings_.botMinChips > 0 ? std::max(settings_.botMinChips, floor) : config_.boot * 200;
}

int Table::NextDealer(const std::vector<int>& ready) const {
  for (int step = 1; step <= kSeats; ++step) {
    // Adding kSeats before the second remainder keeps the index at 0 or above. From -1 the first
    // step gives seat 0; from seat 3 with seats 0 and 1 ready, step 1 tries 4 and step 2 picks 0.
    // The fifth step comes back to the old dealer.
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
    // The rest of the pack goes below the stacked cards, leaving out those already there, so a
    // stacked card does not come up again further down.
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
  // The dealer may have folded or left during the pause after the deal, and then the next player
  // still in the game chooses.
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
  // The client, the bot's timer and the time limit can each arrive here. The first one clears
  // chooser_ and moves the phase on, so later ones change nothing.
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
  // Marks this turn as a new one even if the same seat had one before, which lets a delayed bot
  // move see that it is out of date.
  ++turnSerial_;
  SeatedPlayer& player = Player(seat);
  // A player who has used up his blind bets gets his cards opened before the turn is announced, so
  // his coming bet is checked as a seen one.
  if (!player.seen && player.blindBets >= limits_.maxBlind) ViewCards(seat);
  turnStarted_ = strand_->Now();
  PushSame("active_users_on_table", ActiveEntries());
  PushSame("user_turn", {SeatEntry(player)});
  Arm(phaseTimer_, settings_.turnTime, [this] { TurnTimedOut(); });
  MaybeBotTurn(seat);
}

void Table::TurnTimedOut() {
  if (phase_ != Phase::Turn) return;
  // A chaal sets this count back to zero; BootIdlePlayers reads it once the game is over.
  ++Player(turn_).missedTurns;
  Pack(turn_, true);
}

void Table::PlayChaal(int seat, std::int64_t multiplier) {
  RequireTurn(seat);
  const SeatedPlayer& player = Player(seat);
  auto checked = CheckChaal(limits_, stake_, player.seen, multiplier, player.account.chips);
  if (auto* refusal = std::get_if<BetRefusal>(&checked)) throw Refusal(refusal->reason);
  const Bet bet = std::get<Bet>(checked);
  // The stake, the blind count and the phase change only after the ledger has recorded the bet, so
  // a failed write leaves them as they were. The player is looked up again inside, as the outer
  // reference belongs to a call that may have returned by then.
  PayToPot(seat, bet.amount, "chaal", [this, seat, bet] {
    SeatedPlayer& player = Player(seat);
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
  });
}

void Table::Pack(int seat, bool timedOut) {
  if (!timedOut) RequireTurn(seat);
  SeatedPlayer& player = Player(seat);
  player.inGame = false;
  PushSame("pack", {SeatEntry(player)});
  AfterFold(true);
}

// One player left wins without showing cards; with none left the pot goes back. A fold out of turn
// that leaves two or more changes nothing here, so the running turn and its timer go on.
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
  // Everyone learns that he has looked, but the cards are added only to the entry built for his
  // own seat.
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
  // turn_ still names whoever moved last, folded or not, so the search goes on from his seat.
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
    // All in `winners` hold equal hands, so comparing with the first is enough. If A and B tie and
    // C beats them, cmp > 0 clears the list and C stands alone; a later tie with C would join him.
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
  // The timers stop and the turn is given up before the payout goes to the ledger, so no waiting
  // timeout or bot move acts on a decided game.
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
  PayWinners(winners, [this] { GameFinished(); });
}

void Table::PayWinners(const std::vector<int>& winners, std::function<void()> then) {
  const std::int64_t pot = pot_;
  std::vector<int> ordered;
  // The winners are put in turn order because ShareOf works by position; payouts, ordered and the
  // returned balances then share one index.
  for (int s : TurnOrder()) {
    if (std::find(winners.begin(), winners.end(), s) != winners.end()) ordered.push_back(s);
  }
  std::vector<Payout> payouts;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    payouts.push_back({Player(ordered[i]).Id(),
                       ShareOf(pot, static_cast<int>(ordered.size()), static_cast<int>(i))});
  }
  Record(
      [pot_id = potId_, payouts, pot](Ledger& l) {
        std::vector<Balance> balances;
        for (auto chips : l.SettlePot(pot_id, payouts, "win")) balances.push_back({chips, 0});
        return LedgerResult{std::move(balances), -pot};
      },
      [this, ordered, payouts, pot, then](const LedgerResult& result) {
        std::vector<Entry> entries;
        std::vector<Entry> olc;
        for (std::size_t i = 0; i < ordered.size(); ++i) {
          SeatedPlayer& player = Player(ordered[i]);
          const std::int64_t share = payouts[i].chips;
          player.account.chips = result.balances[i].chips;
          // Counts down from the whole pot while `pot` keeps the full figure for the players.
          // Anything left above zero makes GameFinished ask the ledger for a refund.
          pot_ -= share;
          Entry entry = SeatEntry(player);
          entry.totalAmount = std::to_string(pot);
          entries.push_back(std::move(entry));
          Entry won = ShortEntry(player);
          won.amount = std::to_string(share);
          won.name = player.account.name;
          won.tempname = player.account.tempname;
          won.facebook = player.account.facebook == "1" ? "true" : "false";
          olc.push_back(std::move(won));
          spdlog::info("table {} game {}: {} wins {}", config_.tbid, gamesPlayed_, player.Id(),
                       share);
        }
        contributions_.clear();
        PushSame("user_winner", std::move(entries));
        if (config_.type == "OLC") PushSame("OLC_winning_amount", std::move(olc));
        for (int s : ordered) {
          if (Player(s).bot) MaybeBotChat(s, "Nice game!", 25);
        }
        then();
      });
}

void Table::GameFinished() {
  if (pot_ <= 0) return AnnounceGameFinished();
  // Nobody is left to win it: everyone gets back what he put in.
  Record(
      [pot = potId_](Ledger& l) {
        std::int64_t refunded = 0;
        for (const auto& r : l.RefundPot(pot)) refunded += r.chips;
        return LedgerResult{{}, -refunded};
      },
      [this](const LedgerResult&) {
        // The ledger has already refunded the pot, so the seated players' copies are raised by
        // what each put in; someone who has left has no copy to correct.
        for (auto& [playerId, amount] : contributions_) {
          if (const int seat = FindSeat(playerId); seat >= 0) Player(seat).account.chips += amount;
        }
        pot_ = 0;
        AnnounceGameFinished();
      });
}

void Table::AnnounceGameFinished() {
  contributions_.clear();
  phase_ = Phase::Ending;
  std::vector<Entry> entries;
  for (const auto& seat : seats_) {
    if (seat) entries.push_back(SeatEntry(*seat));
  }
  PushSame("game_finished", std::move(entries));
  // The last entries are built before the flags are cleared, and idle players are removed only
  // after, when they no longer count as in the game.
  ClearGame();
  BootIdlePlayers();
  // Starting covers the pause; the timer puts Waiting back first, so if too few players remain the
  // table is left waiting.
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

// Leaves the pot, the contributions, dealer_ and missedTurns alone: the deal moves on from the
// last dealer, and missed turns add up over several games.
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
