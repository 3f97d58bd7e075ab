/*
 * Stands in for the three things a game talks to, so a test can drive play and then look at what
 * came out. PayIntoPot moves chips from accounts into a pot, and SettlePot or RefundPot moves them
 * back out; across these calls accounts plus pots keep the same sum, which a test compares with
 * BroughtIn. The link parses each push as it arrives, so tests search answers by their message.
 * Failures are switched on from the test, to see how a game copes when a write is refused.
 */
#pragma once
// What the game tests share: a ledger in memory that can prove chips are conserved, a link that
// records every push, and a table owner that only takes notes.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "wire/TableResponseData.h"
#include "server/game/PlayerLink.h"
#include "server/game/TableOwner.h"
#include "server/ledger/Ledger.h"

namespace kp::server::test {

// Errors the game logged since the last call (a logged error is a step of the game that threw).
int TakeLoggedErrors();

// Public methods take mutex_ themselves or through Find, while Get and RefuseWhileUnavailable
// expect it to be held already. The mutex is not recursive, so calling Find or Chips from a method
// that holds it would deadlock.
class MemoryLedger : public Ledger {
 public:
  void Add(std::string id, std::int64_t chips, std::int64_t forceSideShows = 0) {
    std::lock_guard lock(mutex_);
    Account account;
    account.playerId = id;
    account.name = "Player " + id;
    account.chips = chips;
    account.forceSideShows = forceSideShows;
    // Adding an id again replaces the account, so the chips it holds now leave the opening sum
    // first. Added with 1000, 200 paid into a pot, added again with 500: 1000 - 800 + 500 = 700,
    // which is the 500 in the account plus the 200 in the pot.
    if (auto old = accounts_.find(id); old != accounts_.end()) opening_ -= old->second.chips;
    accounts_[id] = account;
    opening_ += chips;
  }

  std::optional<Account> Find(std::string_view id) override {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(std::string(id));
    if (it == accounts_.end()) return std::nullopt;
    return it->second;
  }

  std::int64_t Debit(std::string_view id, std::int64_t amount, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    Account& account = Get(id);
    // Thrown before anything changes, and as a plain runtime_error rather than the
    // LedgerUnavailable of a refused pot write.
    if (id == failDebitsOf) throw std::runtime_error("disk I/O error");
    if (amount < 0 || account.chips < amount) throw InsufficientChips("short");
    account.chips -= amount;
    moves_.push_back({std::string(id), -amount, std::string(reason)});
    return account.chips;
  }

  std::int64_t Credit(std::string_view id, std::int64_t amount, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    Account& account = Get(id);
    account.chips += amount;
    // A bot's top-up is new money, so it counts as brought in. Any other credit leaves opening_
    // alone and keeps the sum right only if it gives back chips debited earlier.
    if (reason == "bot_topup") opening_ += amount;
    moves_.push_back({std::string(id), amount, std::string(reason)});
    return account.chips;
  }

  std::int64_t DebitForceSideShows(std::string_view id, std::int64_t count) override {
    std::lock_guard lock(mutex_);
    Account& account = Get(id);
    if (account.forceSideShows < count) throw InsufficientChips("short");
    return account.forceSideShows -= count;
  }

  std::int64_t CreditForceSideShows(std::string_view id, std::int64_t count) override {
    std::lock_guard lock(mutex_);
    return Get(id).forceSideShows += count;
  }

  std::vector<Balance> PayIntoPot(std::string_view potId,
                                  const std::vector<PotPayment>& payments) override {
    std::lock_guard lock(mutex_);
    RefuseWhileUnavailable(payments, [](const PotPayment& p) { return p.playerId; });
    // Two passes make the payment all or nothing: every payer is checked before the first chip
    // moves, so one player who is short leaves the others' balances and the pot as they were.
    for (const auto& p : payments) {
      if (p.playerId == failDebitsOf) throw std::runtime_error("disk I/O error");
      const Account& account = Get(p.playerId);
      if (p.chips < 0 || account.chips < p.chips || account.forceSideShows < p.forceSideShows)
        throw InsufficientChips("short");
    }
    std::vector<Balance> balances;
    for (const auto& p : payments) {
      Account& account = Get(p.playerId);
      account.chips -= p.chips;
      account.forceSideShows -= p.forceSideShows;
      // A player's payments to one pot add up in a single share: 100 and later 200 make 300, the
      // amount RefundPot would give back.
      pots_[std::string(potId)][p.playerId] += p.chips;
      moves_.push_back({p.playerId, -p.chips, p.reason});
      balances.push_back({account.chips, account.forceSideShows});
    }
    return balances;
  }

  std::vector<std::int64_t> SettlePot(std::string_view potId, const std::vector<Payout>& payouts,
                                      std::string_view reason) override {
    std::lock_guard lock(mutex_);
    RefuseWhileUnavailable(payouts, [](const Payout& p) { return p.playerId; });
    std::int64_t held = 0, paid = 0;
    for (auto& [id, chips] : pots_[std::string(potId)]) held += chips;
    for (const auto& p : payouts) paid += p.chips;
    // The payouts must empty the pot exactly: with shares of 300 and 300 they must sum to 600. An
    // unknown pot holds 0, so paying from it, or settling the same pot twice, throws here before
    // any account is touched.
    if (held != paid) throw std::logic_error("payouts do not add up to the pot");
    std::vector<std::int64_t> balances;
    for (const auto& p : payouts) {
      Get(p.playerId).chips += p.chips;
      moves_.push_back({p.playerId, p.chips, std::string(reason)});
      balances.push_back(Get(p.playerId).chips);
    }
    pots_.erase(std::string(potId));
    return balances;
  }

  std::vector<Payout> RefundPot(std::string_view potId) override {
    std::lock_guard lock(mutex_);
    // A refund is refused whole if any contributor is unavailable, and the pot stays for a later
    // try. An unknown or already closed pot has no shares and gives an empty list.
    RefuseWhileUnavailable(pots_[std::string(potId)], [](const auto& share) { return share.first; });
    std::vector<Payout> refunds;
    for (auto& [id, chips] : pots_[std::string(potId)]) {
      Get(id).chips += chips;
      moves_.push_back({id, chips, "refund"});
      refunds.push_back({id, chips});
    }
    pots_.erase(std::string(potId));
    return refunds;
  }

  // Chips the escrows hold, as the ledger sees them.
  std::int64_t InPots() {
    std::lock_guard lock(mutex_);
    std::int64_t total = 0;
    for (auto& [pot, shares] : pots_)
      for (auto& [id, chips] : shares) total += chips;
    return total;
  }

  // The id must have been added before, since the result of Find is dereferenced unchecked.
  std::int64_t Chips(const std::string& id) { return Find(id)->chips; }
  std::int64_t ForceSideShows(const std::string& id) { return Find(id)->forceSideShows; }

  // Every chip there is in the accounts; plus the pots it must equal what was brought in.
  std::int64_t Total() {
    // Total, InPots and BroughtIn each lock on their own, so compare them while no game is
    // writing; a payment between two calls would be counted twice or missed.
    std::lock_guard lock(mutex_);
    std::int64_t total = 0;
    for (auto& [id, account] : accounts_) total += account.chips;
    return total;
  }
  std::int64_t BroughtIn() {
    std::lock_guard lock(mutex_);
    return opening_;
  }

  std::string failDebitsOf;  // a player whose debits fail as a broken database would
  // Writes that touch these players fail as on a full disk: nothing changes, and the same
  // write may work later. Every player when `all`.
  void FailWritesOf(std::set<std::string> players, bool all = false) {
    std::lock_guard lock(mutex_);
    // Replaces the earlier set, so a call with an empty set and no `all` ends the outage. Only the
    // three pot calls look at it.
    unavailableFor_ = std::move(players);
    allUnavailable_ = all;
  }
  // Goes up by one for each refused call, however many of its players are unavailable.
  int refusedWrites = 0;

  struct Move {
    std::string id;
    // Negative when chips leave the account, positive when they enter it. Chips given by Add are
    // not recorded as a move.
    std::int64_t amount;
    std::string reason;
  };
  std::vector<Move> Moves() {
    std::lock_guard lock(mutex_);
    return moves_;
  }

 private:
  // Must run before the caller changes any balance, as that is what makes a refused write
  // repeatable. idOf gets the player id out of a payment, a payout or a pot's share, so one check
  // serves all three.
  template <class Items, class IdOf>
  void RefuseWhileUnavailable(const Items& items, IdOf idOf) {
    bool refuse = allUnavailable_;
    for (const auto& item : items) refuse = refuse || unavailableFor_.count(idOf(item)) > 0;
    if (!refuse) return;
    ++refusedWrites;
    throw LedgerUnavailable("database or disk is full");
  }

  Account& Get(std::string_view id) {
    auto it = accounts_.find(std::string(id));
    if (it == accounts_.end()) throw UnknownPlayer("unknown");
    return it->second;
  }

  std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::int64_t opening_ = 0;
  std::vector<Move> moves_;
  // Pot id, then player id, to the chips that player has paid in.
  std::map<std::string, std::map<std::string, std::int64_t>> pots_;
  std::set<std::string> unavailableFor_;
  bool allUnavailable_ = false;
};

class RecordingLink : public PlayerLink {
 public:
  struct Push {
    std::string event;
    std::string json;
    TableResponseData data;
    bool held = false;  // sent between a Hold and its Release
  };

  void Send(std::string_view event, std::string_view plainJson) override {
    std::lock_guard lock(mutex_);
    // Holding delays nothing here: the push is recorded at once and only marked, so a test can
    // tell which pushes were sent under a hold.
    Push push{std::string(event), std::string(plainJson), {}, holds_ > 0};
    push.data = ReadRecord<TableResponseData>(push.json);
    pushes_.push_back(std::move(push));
  }
  void Close() override { closed = true; }
  void Hold() override {
    std::lock_guard lock(mutex_);
    // A count rather than a flag, so holds may nest; a test can expect Holds() to be 0 once each
    // Hold has had its Release.
    ++holds_;
  }
  void Release() override {
    std::lock_guard lock(mutex_);
    --holds_;
  }
  int Holds() {
    std::lock_guard lock(mutex_);
    return holds_;
  }
  bool ActsFor(std::string_view playerId) const override {
    return owner.empty() || owner == playerId;
  }

  std::vector<Push> All() {
    std::lock_guard lock(mutex_);
    return pushes_;
  }
  std::vector<TableResponseData> Named(std::string_view message) {
    std::vector<TableResponseData> found;
    // All() locks and returns a copy, so this loop runs unlocked; taking mutex_ here as well would
    // deadlock. The match is on the parsed responseMessage, not on the event name.
    for (auto& push : All()) {
      if (push.data.responseMessage == message) found.push_back(push.data);
    }
    return found;
  }
  std::optional<TableResponseData> Last(std::string_view message) {
    auto found = Named(message);
    if (found.empty()) return std::nullopt;
    return found.back();
  }
  std::optional<TableResponseData> LastPush() {
    std::lock_guard lock(mutex_);
    if (pushes_.empty()) return std::nullopt;
    return pushes_.back().data;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return pushes_.size();
  }
  // Forgets the pushes only; open holds and `closed` stay as they are.
  void Clear() {
    std::lock_guard lock(mutex_);
    pushes_.clear();
  }

  bool closed = false;
  std::string owner;  // the player whose login the connection carries; empty: any player

 private:
  std::mutex mutex_;
  std::vector<Push> pushes_;
  int holds_ = 0;
};

class NotingOwner : public TableOwner {
 public:
  std::optional<std::string> TakeBot() override {
    if (bots.empty()) return std::nullopt;
    // The set is ordered, so the smallest id goes first and tests know which bot comes: from "b2"
    // and "b1" it is "b1". A returned bot can be taken again.
    std::string id = *bots.begin();
    bots.erase(bots.begin());
    return id;
  }
  void ReturnBot(const std::string& id) override { bots.insert(id); }
  void PlayerSeated(const std::string&, const std::string& id) override { seated.push_back(id); }
  void PlayerLeft(const std::string&, const std::string& id) override { left.push_back(id); }
  void SeatsChanged(const std::string&, int h, int b) override {
    // Keeps only the latest counts, unlike the lists of ids, which grow with each call.
    humans = h;
    botsSeated = b;
  }
  void SwitchTable(const std::string&, const std::string&, std::int64_t, const std::string& id,
                   std::shared_ptr<PlayerLink>) override {
    // Only the id is noted; no player is moved and the link is dropped, so a test of a switch ends
    // at this request.
    switched.push_back(id);
  }

  std::set<std::string> bots;
  std::vector<std::string> seated;
  std::vector<std::string> left;
  std::vector<std::string> switched;
  int humans = 0;
  int botsSeated = 0;
};

}  // namespace kp::server::test
