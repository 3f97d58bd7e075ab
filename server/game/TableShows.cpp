// Show, side show and force side show at a Table.
#include "server/game/Table.h"

namespace kp::server {

// The first callable does the ledger write on its own copies of the pot id and the payment and
// touches no table state; the second applies the answer and calls `then`. Whatever depends on the
// payment belongs in `then`, not after the call.
void Table::PayToPot(int seat, std::int64_t amount, std::string_view reason,
                     std::function<void()> then, std::int64_t forceSideShows) {
  const std::string id = Player(seat).Id();
  Record(
      [pot = potId_, payment = PotPayment{id, amount, forceSideShows, std::string(reason)}](
          Ledger& l) { return LedgerResult{l.PayIntoPot(pot, {payment}), payment.chips}; },
      [this, seat, id, amount, then = std::move(then)](const LedgerResult& result) {
        SeatedPlayer& player = Player(seat);  // nothing else ran at the table meanwhile
        // The balances are taken from the ledger's answer instead of being subtracted here, so the
        // seat holds what was recorded; index 0 is the single payment sent.
        player.account.chips = result.balances[0].chips;
        player.account.forceSideShows = result.balances[0].forceSideShows;
        // pot_ and contributions_ grow by the same amount before `then` runs, so messages sent
        // there include this bet: a pot of 500 and a cost of 100 are reported as 600.
        pot_ += amount;
        contributions_[id] += amount;
        then();
      });
}

void Table::UserShow(int seat) {
  RequireTurn(seat);
  if (PlayersInGame() != 2) throw Refusal("Show needs two players");
  const std::int64_t cost = StakeFor(Player(seat));
  PayToPot(seat, cost, "show", [this, seat, cost] {
    SeatedPlayer& asker = Player(seat);
    asker.lastBet = cost;
    const int other = NextInGame(seat);
    Entry first = WithCards(SeatEntry(asker), asker);
    first.amount = std::to_string(cost);
    first.totalAmount = std::to_string(pot_);
    PushSame("user_show", {std::move(first), WithCards(SeatEntry(Player(other)), Player(other))});
    const int cmp =
        Compare(asker.cards, Player(other).cards, variation_.value_or(Variation::Classic));
    std::vector<int> winners;
    // A tie (cmp is 0) passes both tests, so both seats win; in ShowdownOfTwo the asker loses a
    // tie instead.
    if (cmp >= 0) winners.push_back(seat);
    if (cmp <= 0) winners.push_back(other);
    FinishWith(std::move(winners), true);
  });
}

void Table::AskSideShow(int seat) {
  RequireTurn(seat);
  const int asked = PreviousInGame(seat);
  if (PlayersInGame() < 3) throw Refusal("Side show needs three players");
  if (!Player(seat).seen || !Player(asked).seen) throw Refusal("Side show needs both players seen");
  const std::int64_t cost = StakeFor(Player(seat));
  PayToPot(seat, cost, "side_show", [this, seat, asked, cost] {
    SeatedPlayer& asker = Player(seat);
    asker.lastBet = cost;
    phaseTimer_.Cancel();
    botTimer_.Cancel();
    // AnswerSideShow checks this phase and sideShowAsked_, so they are set before the question
    // goes out.
    phase_ = Phase::SideShow;
    sideShowAsker_ = seat;
    sideShowAsked_ = asked;
    sideShowStarted_ = strand_->Now();
    Entry first = SeatEntry(asker);
    first.amount = std::to_string(cost);
    first.totalAmount = std::to_string(pot_);
    PushSame("side_show", {std::move(first), SeatEntry(Player(asked))});
    // No answer in time counts as a decline. The test keeps a late timer from calling
    // AnswerSideShow once the show is over, which would throw Refusal.
    Arm(phaseTimer_, settings_.sideShowTime, [this, asked] {
      if (phase_ == Phase::SideShow && sideShowAsked_ == asked) AnswerSideShow(asked, false);
    });
    // Comes after Arm because an answer cancels phaseTimer_; armed afterwards, the timer would
    // outlive the side show.
    if (Player(asked).bot) BotAnswerSideShow(asked);
  });
}

void Table::AnswerSideShow(int seat, bool accept) {
  if (phase_ != Phase::SideShow || seat != sideShowAsked_) throw Refusal("No side show to answer");
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  const int asker = sideShowAsker_;
  // Clearing the seats and leaving the phase turns a second answer into a Refusal; the asker is
  // copied first because the showdown and turn_ still need it.
  sideShowAsker_ = sideShowAsked_ = -1;
  phase_ = Phase::Between;
  if (accept) {
    ShowdownOfTwo(asker, seat, "side_show_accept");
  } else {
    PushSame("side_show_decline", {SeatEntry(Player(asker)), SeatEntry(Player(seat))});
  }
  turn_ = asker;
  AfterMove(TakePace());
}

// Unlike AskSideShow this tests no seen cards and waits for no answer: the showdown follows the
// payment directly.
void Table::ForceSideShow(int seat) {
  RequireTurn(seat);
  SeatedPlayer& asker = Player(seat);
  if (PlayersInGame() <= 2) throw Refusal("Force side show needs three players");
  if (asker.account.forceSideShows < settings_.forceDeduct) {
    throw Refusal("Not enough force side shows");
  }
  const std::int64_t cost = StakeFor(asker);
  if (asker.account.chips < cost) throw Refusal("Not enough chips");
  // The force side shows and the bet are one move: both are spent or neither.
  PayToPot(
      seat, cost, "force_side_show",
      [this, seat, cost] {
        // Set before ShowdownOfTwo, which reports a.lastBet as the amount.
        Player(seat).lastBet = cost;
        const int forced = PreviousInGame(seat);
        Player(forced).forced = true;
        phase_ = Phase::Between;
        phaseTimer_.Cancel();
        botTimer_.Cancel();
        ShowdownOfTwo(seat, forced, "force_side_show");
        AfterMove(TakePace());
      },
      settings_.forceDeduct);
}

// The two see each other's cards (and nobody else does); the weaker hand packs, and a tie goes
// against the one who asked.
void Table::ShowdownOfTwo(int asker, int other, std::string_view message) {
  SeatedPlayer& a = Player(asker);
  SeatedPlayer& b = Player(other);
  const bool force = message == "force_side_show";
  Push(message, [&](const SeatedPlayer& viewer) {
    Entry first = SeatEntry(a);
    Entry second = SeatEntry(b);
    if (force) {
      first.amount = std::to_string(a.lastBet);
      first.totalAmount = std::to_string(pot_);
    }
    const bool party = viewer.seat == asker || viewer.seat == other;
    // A party who has not seen their own cards gets the opponent's but not their own: a blind
    // asker sees just the second hand, while an opponent who has looked sees both.
    if (party && (viewer.seat != asker || a.seen)) first = WithCards(std::move(first), a);
    if (party && (viewer.seat != other || b.seen)) second = WithCards(std::move(second), b);
    return std::vector<Entry>{std::move(first), std::move(second)};
  });
  const bool askerWins = Compare(a.cards, b.cards, variation_.value_or(Variation::Classic)) > 0;
  SeatedPlayer& winner = askerWins ? a : b;
  SeatedPlayer& loser = askerWins ? b : a;
  PushSame(force ? "force_side_show_winner" : "side_show_winner", {SeatEntry(winner)});
  loser.inGame = false;
  PushSame("pack", {SeatEntry(loser)});
}

}  // namespace kp::server
