// How fast the rules rank hands (bots and showdowns rank many) and how much a table costs per
// push when bots play whole games on a manual clock (no sockets: the game's own share of a push).
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

#include "server/game/ManualScheduler.h"
#include "server/game/TableHub.h"
#include "server/rules/Deck.h"
#include "server/rules/Hand.h"

namespace kp::server {
namespace {

// Each hand comes from a freshly shuffled deck of its own, so two hands in the result may hold the
// same card.
std::vector<Hand> Hands(int count) {
  SecureRandom random;
  std::vector<Hand> hands;
  for (int i = 0; i < count; ++i) {
    Deck deck = Deck::Shuffled(random);
    hands.push_back({deck.Draw(), deck.Draw(), deck.Draw()});
  }
  return hands;
}

void BM_Compare(benchmark::State& state) {
  const auto variation = static_cast<Variation>(state.range(0));
  const auto hands = Hands(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    // Compares neighbours and wraps at the end: i = 1023 pairs the last hand with hand 0. The
    // dealing is done before the timed loop.
    benchmark::DoNotOptimize(Compare(hands[i % 1024], hands[(i + 1) % 1024], variation));
    ++i;
  }
  state.SetLabel(std::string(variation == Variation::Classic ? "classic"
                                                             : VariationName(variation)));
}
BENCHMARK(BM_Compare)->DenseRange(0, 4);

// Keeps accounts and pots in memory, so the games are timed without a database. One plain mutex
// guards both maps. It is not recursive, so a method that calls Debit or Credit must not hold it
// at that moment, or it would deadlock.
class CountingLedger : public Ledger {
 public:
  std::optional<Account> Find(std::string_view id) override {
    std::lock_guard lock(mutex_);
    auto& account = accounts_[std::string(id)];
    account.playerId = std::string(id);
    // A new account starts at 0 and is filled here; a known player whose balance is exactly 0 is
    // filled again, a negative one is not.
    if (account.chips == 0) account.chips = 1'000'000;
    return account;
  }
  std::int64_t Debit(std::string_view id, std::int64_t amount, std::string_view) override {
    std::lock_guard lock(mutex_);
    // No balance check: debiting 500 from an id not seen before leaves and returns -500.
    return accounts_[std::string(id)].chips -= amount;
  }
  std::int64_t Credit(std::string_view id, std::int64_t amount, std::string_view) override {
    std::lock_guard lock(mutex_);
    return accounts_[std::string(id)].chips += amount;
  }
  std::int64_t DebitForceSideShows(std::string_view, std::int64_t) override { return 0; }
  std::int64_t CreditForceSideShows(std::string_view, std::int64_t) override { return 0; }
  std::vector<Balance> PayIntoPot(std::string_view pot,
                                  const std::vector<PotPayment>& payments) override {
    std::vector<Balance> balances;
    for (const auto& p : payments) {
      // Debit locks and unlocks by itself, so the lock for the pot is taken only after it returns.
      balances.push_back({Debit(p.playerId, p.chips, p.reason), 0});
      std::lock_guard lock(mutex_);
      // Shares add up per player: payments of 100 and then 200 leave 300 to refund.
      pots_[std::string(pot)][p.playerId] += p.chips;
    }
    return balances;
  }
  std::vector<std::int64_t> SettlePot(std::string_view pot, const std::vector<Payout>& payouts,
                                      std::string_view reason) override {
    std::vector<std::int64_t> balances;
    // Pays the amounts it is given; the recorded shares serve refunds only and are dropped
    // afterwards.
    for (const auto& p : payouts) balances.push_back(Credit(p.playerId, p.chips, reason));
    std::lock_guard lock(mutex_);
    pots_.erase(std::string(pot));
    return balances;
  }
  std::vector<Payout> RefundPot(std::string_view pot) override {
    std::map<std::string, std::int64_t> shares;
    {
      std::lock_guard lock(mutex_);
      // Takes the shares out and removes the pot under the lock, then credits outside it. An
      // unknown or already refunded pot gives an empty map here, and so no refunds.
      shares = std::move(pots_[std::string(pot)]);
      pots_.erase(std::string(pot));
    }
    std::vector<Payout> refunds;
    for (auto& [id, chips] : shares) {
      Credit(id, chips, "refund");
      refunds.push_back({id, chips});
    }
    return refunds;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::map<std::string, std::int64_t>> pots_;
};

class CountingLink : public PlayerLink {
 public:
  void Send(std::string_view, std::string_view json) override {
    ++pushes;
    bytes += json.size();
  }
  void Close() override {}
  bool ActsFor(std::string_view) const override { return true; }
  std::int64_t pushes = 0;
  std::int64_t bytes = 0;
};

// One human (who lets every turn time out) and bots at each of `tables` tables.
void BM_BotGames(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  const int tables = static_cast<int>(state.range(0));
  std::int64_t pushes = 0;
  for (auto _ : state) {
    // The hub is built on the scheduler and the ledger, so they are declared first and destroyed
    // after it.
    ManualScheduler scheduler;
    CountingLedger ledger;
    GameSettings settings;
    // Four bots for each table's one human: 20 tables get bot0 to bot79.
    for (int b = 0; b < tables * 4; ++b) settings.botIds.push_back("bot" + std::to_string(b));
    TableHub hub(scheduler, ledger, settings);
    std::vector<std::shared_ptr<CountingLink>> links;
    for (int t = 0; t < tables; ++t) {
      const std::string id = std::string("human") + std::to_string(t);
      const TableSeat seat = hub.FindTable(id, "nolimit", 500);
      links.push_back(std::make_shared<CountingLink>());
      hub.OnEvent(links.back(), "play",
                  R"({"tbid":")" + seat.tbid + R"(","playerId":")" + id + "\"}");
    }
    // The work happens in the condition. The loop ends when RunNext returns false or after 20,000
    // steps per table, 400,000 for 20 tables, so games that keep scheduling turns cannot run on
    // forever.
    for (int step = 0; step < 20000 * tables && scheduler.RunNext(); ++step) {
    }
    for (auto& link : links) pushes += link->pushes;
  }
  // Pushes are summed over all iterations, and kIsRate divides them by the measured time. That
  // time includes building the hub and seating the humans, which happen inside the timed loop.
  state.counters["pushes"] = benchmark::Counter(static_cast<double>(pushes),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotGames)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kp::server

BENCHMARK_MAIN();
