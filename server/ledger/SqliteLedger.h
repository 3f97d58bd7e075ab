#pragma once
// The accounts of the local server in one SQLite file: accounts, every chip move, purchase
// receipts and VIP details. Owned by the GameServer (or a test) and outlives every table and
// REST handler that holds a reference to it. One connection behind one mutex: every public call
// is one transaction, so it is safe from any thread, and the WAL journal keeps commits cheap.
// Outside input only ever reaches SQL as a bound parameter. WAL checkpoints (the only step that
// waits for the disk) run on a thread of the ledger's own, so a move waits for an fsync only in
// the rare moment a journal that the checkpoints could not catch up with is started over.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/ledger/Ledger.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kp::server {

// What the REST side keeps of an account beyond the chips that Ledger moves.
struct AccountProfile {
  Account account;
  std::int64_t uid = 0;
  std::string deviceId;
  double lastBonusAt = -1;  // seconds on the server's clock, -1 before the first claim
  double lastVideoAt = -1;
  bool vipDetail = false;
};

struct LoginRequest {
  std::string playerId;
  std::string name;
  std::string deviceId;
  bool facebook = false;
  std::int64_t startChips = 0;
  std::int64_t startForceSideShows = 0;
};

struct PurchaseCredit {
  std::string orderId;
  std::string playerId;
  std::string packageName;
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;
  std::int64_t vipThreshold = 0;  // a purchase of at least this many chips makes a VIP; 0: never
};

struct PurchaseResult {
  bool credited = false;  // false: the order was credited before
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;
  bool newVip = false;
};

struct Totals {
  std::int64_t accountChips = 0;
  std::int64_t movedChips = 0;  // credits minus debits over every recorded move
  std::int64_t potChips = 0;    // held in the escrows of games under way
};

// How the ledger's own thread keeps the WAL journal short: a passive checkpoint every `period`,
// and one that starts the journal over once it holds more than `restartFrames` pages (32 MB).
// Every checkpoint's disk work slows the writer's commits a little while it runs; at every
// half second it was enough to double the push tail at a thousand players, every two seconds
// it shows no more.
struct CheckpointPolicy {
  std::chrono::milliseconds period{2000};
  int restartFrames = 8192;
};

class SqliteLedger final : public Ledger {
 public:
  // Opens (or creates) the database; ":memory:" gives a private database for tests.
  explicit SqliteLedger(const std::filesystem::path& file, CheckpointPolicy checkpoints = {});
  ~SqliteLedger() override;
  SqliteLedger(const SqliteLedger&) = delete;
  SqliteLedger& operator=(const SqliteLedger&) = delete;

  std::optional<Account> Find(std::string_view playerId) override;
  std::int64_t Debit(std::string_view playerId, std::int64_t amount,
                     std::string_view reason) override;
  std::int64_t Credit(std::string_view playerId, std::int64_t amount,
                      std::string_view reason) override;
  std::int64_t DebitForceSideShows(std::string_view playerId, std::int64_t count) override;
  std::int64_t CreditForceSideShows(std::string_view playerId, std::int64_t count) override;
  std::vector<Balance> PayIntoPot(std::string_view potId,
                                  const std::vector<PotPayment>& payments) override;
  std::vector<std::int64_t> SettlePot(std::string_view potId, const std::vector<Payout>& payouts,
                                      std::string_view reason) override;
  std::vector<Payout> RefundPot(std::string_view potId) override;

  // At start, before any table opens: every escrow left by a game that never ended (the server
  // died mid-game) goes back to its owners, in one transaction. Returns what was refunded.
  struct Refund {
    std::string potId;
    std::string playerId;
    std::int64_t chips = 0;
  };
  std::vector<Refund> RefundOpenPots();

  // Creates the account on its first login (with the start credit recorded as a move) and
  // remembers the device of the latest login; returns the profile after the login.
  AccountProfile Login(const LoginRequest& request);
  // Every login of `logins`, each wearing its profile picture, in one transaction: the server's
  // bots at each start, one commit for all of them.
  struct PicturedLogin {
    LoginRequest login;
    std::string profile;
  };
  void LoginAll(const std::vector<PicturedLogin>& logins);
  std::optional<AccountProfile> FindProfile(std::string_view playerId);
  // Distinct devices the account has logged in from.
  std::int64_t DeviceCount(std::string_view playerId);
  bool KnowsDevice(std::string_view playerId, std::string_view deviceId);

  // Credits `chips` and `forceSideShows` when the last claim of `kind` ("bonus" or "video") is
  // at least `interval` seconds before `now`; otherwise credits nothing and returns the seconds
  // left. The check and the credit are one transaction, so two claims race to one credit.
  struct Claim {
    bool granted = false;
    double secondsLeft = 0;
  };
  Claim ClaimReward(std::string_view playerId, std::string_view kind, double now,
                    double interval, std::int64_t chips, std::int64_t forceSideShows);

  // Credits a verified purchase once per order id.
  PurchaseResult CreditPurchase(const PurchaseCredit& credit);

  // One slots spin: debits the stake and credits the win in one transaction.
  std::int64_t SettleSpin(std::string_view playerId, std::int64_t stake, std::int64_t win);

  void SetDisplay(std::string_view playerId, const std::optional<std::string>& tempname,
                  const std::optional<std::string>& profile);
  void SetVipDetails(std::string_view playerId, std::string_view mobile, std::string_view email);

  Totals ChipTotals();

 private:
  class Statement;
  class Transaction;

  static void MakeNew(const std::filesystem::path& file);
  void CreateSchema();
  void Exec(const char* sql);
  std::int64_t MoveForceSideShows(std::string_view playerId, std::int64_t delta,
                                  std::string_view reason);
  std::int64_t MoveLocked(std::string_view playerId, std::int64_t chipsDelta,
                          std::int64_t forceDelta, std::string_view reason);
  std::optional<AccountProfile> FindLocked(std::string_view playerId);
  AccountProfile LoginLocked(const LoginRequest& request);
  std::int64_t PotLocked(std::string_view potId);
  std::vector<Payout> RefundPotLocked(std::string_view potId);
  AccountProfile RequireLocked(std::string_view playerId);

  void CheckpointLoop(std::filesystem::path file, CheckpointPolicy policy);

  struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  // By their text; every text is a literal of this file. Under mutex_ like the connection.
  std::unordered_map<std::string_view, KeptStatement> statements_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace kp::server
