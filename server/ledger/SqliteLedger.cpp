/*
 * Keeps accounts, their balances, open pots and purchase receipts in one SQLite database. Public
 * calls take mutex_, and those that change something then open a Transaction, do their work
 * through the helpers ending in Locked, and commit as the last step, so a throw on the way undoes
 * the whole call. Those helpers take no lock and expect the caller to hold it. Balances change
 * only in MoveLocked, which also adds the same change to the moves table, so the two can be
 * compared through ChipTotals. For a database on disk, a thread with a connection of its own
 * copies the journal back into the file.
 */
#include "server/ledger/SqliteLedger.h"

#include <sqlite3.h>

#include <limits>

#include "platform/store/NewSqliteFile.h"

namespace kp::server {

namespace {

// Run at each opening, so every statement must tolerate finding its table already there. The
// CHECKs on the balances back up the test in MoveLocked. A pot gets one row in pot_shares for each
// payment, so a player can have several; their ids keep the order of payment. The default of -1 in
// last_bonus_at and last_video_at means never claimed.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  player_id   TEXT PRIMARY KEY,
  uid         INTEGER NOT NULL UNIQUE,
  name        TEXT NOT NULL,
  tempname    TEXT NOT NULL DEFAULT '-1',
  facebook    TEXT NOT NULL DEFAULT '0',
  profile     TEXT NOT NULL DEFAULT '-1',
  chips       INTEGER NOT NULL CHECK (chips >= 0),
  force_side_shows INTEGER NOT NULL CHECK (force_side_shows >= 0),
  vip         INTEGER NOT NULL DEFAULT 0,
  vip_detail  INTEGER NOT NULL DEFAULT 0,
  mobile      TEXT NOT NULL DEFAULT '',
  email       TEXT NOT NULL DEFAULT '',
  device_id   TEXT NOT NULL DEFAULT '',
  last_bonus_at REAL NOT NULL DEFAULT -1,
  last_video_at REAL NOT NULL DEFAULT -1
);
CREATE TABLE IF NOT EXISTS devices (
  player_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  PRIMARY KEY (player_id, device_id)
);
CREATE TABLE IF NOT EXISTS moves (
  id          INTEGER PRIMARY KEY,
  player_id   TEXT NOT NULL,
  chips       INTEGER NOT NULL,
  force_side_shows INTEGER NOT NULL,
  reason      TEXT NOT NULL,
  at          TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);
CREATE TABLE IF NOT EXISTS pot_shares (
  id        INTEGER PRIMARY KEY,
  pot_id    TEXT NOT NULL,
  player_id TEXT NOT NULL,
  chips     INTEGER NOT NULL CHECK (chips >= 0)
);
CREATE INDEX IF NOT EXISTS pot_shares_by_pot ON pot_shares (pot_id);
CREATE TABLE IF NOT EXISTS receipts (
  order_id     TEXT PRIMARY KEY,
  player_id    TEXT NOT NULL,
  package_name TEXT NOT NULL,
  chips        INTEGER NOT NULL,
  force_side_shows INTEGER NOT NULL
);
)sql";

// Errors of the medium rather than of the move: trying again later may well succeed.
bool IsTransient(int rc) {
  // The low byte is the primary result code and the higher bits only refine it: the extended code
  // 778 (a failed write) is 3 * 256 + 10, and 10 is SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

// The type thrown decides what a table does: on LedgerUnavailable it pauses and submits the same
// write again, while any other exception ends the write as refused or failed. LedgerUnavailable is
// itself a runtime_error, so a caller that tells them apart must catch it first.
[[noreturn]] void ThrowSqlite(int rc, const std::string& why) {
  if (IsTransient(rc)) throw LedgerUnavailable("sqlite: " + why);
  throw std::runtime_error("sqlite: " + why);
}

// The view points into SQLite's own memory and lasts only until the statement is stepped or reset,
// so copy it before then, as Text does. A NULL column reads as empty. The text is fetched before
// its length because fetching may convert the value and change the byte count.
std::string_view Column(sqlite3_stmt* s, int i) {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(s, i)))
              : std::string_view();
}

}  // namespace

// The ledger keeps each text's prepared statement for the connection's life (preparing costs more
// than most steps do) and lends it to one Statement at a time; a text run again while its
// statement is lent gets one of its own.
class SqliteLedger::Statement {
 public:
  Statement(SqliteLedger& ledger, const char* sql) : db_(ledger.db_) {
    KeptStatement& kept = ledger.statements_[sql];
    // Three cases: a kept statement that is free is borrowed; a text seen for the first time is
    // prepared and kept; a text whose kept statement is lent gets a second one, which belongs to
    // this object alone.
    if (kept.stmt && !kept.lent) {
      stmt_ = kept.stmt;
    } else {
      if (int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
          rc != SQLITE_OK)
        Fail(rc);
      // Leaving lent_ null is what tells the destructor to finalize this extra statement instead
      // of handing it back.
      if (kept.stmt) return;
      kept.stmt = stmt_;
    }
    kept.lent = true;
    // This points into an entry of statements_, so entries must keep their address while other
    // texts are added.
    lent_ = &kept.lent;
  }
  ~Statement() {
    if (!lent_) {
      sqlite3_finalize(stmt_);
      return;
    }
    // Without the reset, a SELECT left on a row would keep its read open after the call, and the
    // next borrower would start in the middle of it. The return value is ignored because it only
    // repeats an error that Step has already thrown.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *lent_ = false;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Values go to the question marks from left to right, so the order of the Bind calls must follow
  // the SQL. SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may be
  // gone by the time the statement runs.
  Statement& Bind(std::string_view text) {
    Check(sqlite3_bind_text(stmt_, ++index_, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, ++index_, value));
    return *this;
  }
  Statement& Bind(double value) {
    Check(sqlite3_bind_double(stmt_, ++index_, value));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(rc);
    return false;
  }
  // For statements that return no rows; one step carries them out completely.
  void Run() { Step(); }
  sqlite3_stmt* get() const { return stmt_; }
  std::int64_t Int(int i) const { return sqlite3_column_int64(stmt_, i); }
  double Real(int i) const { return sqlite3_column_double(stmt_, i); }
  std::string Text(int i) const { return std::string(Column(stmt_, i)); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(rc);
  }
  // The message belongs to the connection's latest failed call, so it has to be read before
  // anything else runs on db_.
  [[noreturn]] void Fail(int rc) { ThrowSqlite(rc, sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the ledger's mark while its kept statement is lent here
  // SQLite numbers parameters from 1, hence the increment before each use. A borrowed statement
  // starts at 0 again because the count lives here and not with the kept statement.
  int index_ = 0;
};

// Rolls back unless committed, so a throw inside a move changes nothing.
class SqliteLedger::Transaction {
 public:
  // IMMEDIATE takes the write lock at the start. A database that is busy elsewhere is then
  // reported before anything was read or changed, and balances read inside the transaction cannot
  // be altered by another connection before they are written.
  explicit Transaction(SqliteLedger& l) : ledger_(l) { ledger_.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // The result is ignored: after some errors, such as a full disk, SQLite may have rolled back
    // by itself, and then there is nothing left to undo.
    if (!done_) sqlite3_exec(ledger_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    ledger_.Exec("COMMIT");
    // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  SqliteLedger& ledger_;
  bool done_ = false;
};

// An in-memory database has no file to prepare and no journal to copy, so it skips both MakeNew
// and the checkpoint thread. NOMUTEX means SQLite does not serialize calls on this connection;
// mutex_ has to do that.
SqliteLedger::SqliteLedger(const std::filesystem::path& file, CheckpointPolicy checkpoints) {
  if (file != ":memory:" && !std::filesystem::exists(file)) MakeNew(file);
  if (sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // Even a failed open usually leaves a handle, which carries the message and must be closed; it
    // is null only when SQLite could not allocate one.
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open the database " + file.string() + ": " + why);
  }
  // A locked database is waited for up to 5 seconds before the call fails with SQLITE_BUSY, which
  // reaches the caller as LedgerUnavailable.
  sqlite3_busy_timeout(db_, 5000);
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  CreateSchema();
  if (file != ":memory:") {
    // Turns off the checkpoints that SQLite would run inside a commit, so no player's move pays
    // for them; CheckpointLoop does that work instead.
    Exec("PRAGMA wal_autocheckpoint=0");
    checkpointer_ = std::thread([this, file, checkpoints] { CheckpointLoop(file, checkpoints); });
  }
}

// The order matters: the thread is stopped and joined first, since it uses mutex_ and has its own
// connection to the file. The kept statements are finalized next, because sqlite3_close refuses to
// close a connection that still has any. Setting stopping_ under the mutex keeps the wake-up from
// falling between the thread's test and its wait.
SqliteLedger::~SqliteLedger() {
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  for (auto& [sql, kept] : statements_) sqlite3_finalize(kept.stmt);
  sqlite3_close(db_);  // the last connection to close checkpoints what is left
}

// A passive checkpoint never blocks the writer; it copies what it can and tries again later.
// The writer starts the journal over only after a checkpoint that copied all of it, which a
// passive one racing a steady stream of commits may never manage: the journal would grow for as
// long as the tables play (some 5 GB an hour at a thousand players). So once it is long, the
// little the last round left is copied between two commits (the writer waits for that moment
// on the ledger's lock), and the next commit starts the journal over.
void SqliteLedger::CheckpointLoop(std::filesystem::path file, CheckpointPolicy policy) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  // A connection finds the file in WAL mode at its first read; until then a checkpoint on it
  // does nothing at all.
  sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  // Held except while waiting, so the destructor waits for a running round to finish. The second
  // pass below takes mutex_ while this is held; code that holds mutex_ must therefore never lock
  // checkpointMutex_.
  std::unique_lock lock(checkpointMutex_);
  while (!checkpointWake_.wait_for(lock, policy.period, [&] { return stopping_; })) {
    int logged = 0;
    int copied = 0;
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    // Both numbers count journal frames. With restartFrames at 1000, a journal of 1200 frames of
    // which 1150 were copied gets the second pass for the remaining 50; one of 800 frames, or one
    // copied in full, does not.
    if (logged > policy.restartFrames && copied < logged) {
      // Keeps this ledger's calls off the database, so no commit can add frames during the pass.
      // The first pass has done most of the copying, which keeps the wait short for the tables.
      std::lock_guard writer(mutex_);
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
  }
  sqlite3_close(db);
}

void SqliteLedger::MakeNew(const std::filesystem::path& file) {
  try {
    NewSqliteFile::Make(file, kSchema);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot create the database " + file.string() + ": " + e.what());
  }
}

// SQLite allocates the message and leaves it to the caller to free, so it is copied before
// ThrowSqlite leaves the function.
void SqliteLedger::Exec(const char* sql) {
  char* error = nullptr;
  if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
    std::string why = error ? error : "unknown";
    sqlite3_free(error);
    ThrowSqlite(rc, why);
  }
}

// Creates the tables and the index that are missing but leaves existing ones as they are: a column
// added to kSchema does not reach a database that already has the table.
void SqliteLedger::CreateSchema() { Exec(kSchema); }

// The numbers passed to Text, Int and Real below are positions in this SELECT list; a column
// inserted in the middle shifts all that follow.
std::optional<AccountProfile> SqliteLedger::FindLocked(std::string_view playerId) {
  Statement s(*this,
              "SELECT player_id, name, tempname, facebook, profile, chips, force_side_shows, vip,"
              " uid, device_id, last_bonus_at, last_video_at, vip_detail"
              " FROM accounts WHERE player_id = ?");
  s.Bind(playerId);
  if (!s.Step()) return std::nullopt;
  AccountProfile p;
  p.account.playerId = s.Text(0);
  p.account.name = s.Text(1);
  p.account.tempname = s.Text(2);
  p.account.facebook = s.Text(3);
  p.account.profile = s.Text(4);
  p.account.chips = s.Int(5);
  p.account.forceSideShows = s.Int(6);
  p.account.vip = s.Int(7) != 0;
  p.uid = s.Int(8);
  p.deviceId = s.Text(9);
  p.lastBonusAt = s.Real(10);
  p.lastVideoAt = s.Real(11);
  p.vipDetail = s.Int(12) != 0;
  return p;
}

std::optional<Account> SqliteLedger::Find(std::string_view playerId) {
  std::lock_guard lock(mutex_);
  auto p = FindLocked(playerId);
  if (!p) return std::nullopt;
  return p->account;
}

std::optional<AccountProfile> SqliteLedger::FindProfile(std::string_view playerId) {
  std::lock_guard lock(mutex_);
  return FindLocked(playerId);
}

// Writers call this where an UPDATE alone would not do: an UPDATE for an unknown id matches no row
// and still succeeds.
AccountProfile SqliteLedger::RequireLocked(std::string_view playerId) {
  auto p = FindLocked(playerId);
  if (!p) throw UnknownPlayer("unknown player " + std::string(playerId));
  return *p;
}

// Returns the force side show balance when only that moves, else the chip balance.
std::int64_t SqliteLedger::MoveLocked(std::string_view playerId, std::int64_t chipsDelta,
                                      std::int64_t forceDelta, std::string_view reason) {
  // The balance is read, tested and changed under the same transaction, so several moves in one
  // call each see the result of those before. The caller must hold both the lock and a
  // Transaction, or the balance and its row in moves could part.
  auto p = RequireLocked(playerId);
  auto& a = p.account;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Overflow first: balances are never negative, so once a credit is known to fit, no sum
  // below can overflow.
  if ((chipsDelta > 0 && a.chips > kMax - chipsDelta) ||
      (forceDelta > 0 && a.forceSideShows > kMax - forceDelta))
    throw std::overflow_error("balance overflow");
  // A balance of exactly zero is allowed: 100 chips with a delta of -100 pass, with -150 the sum
  // is -50 and nothing is written.
  if (a.chips + chipsDelta < 0 || a.forceSideShows + forceDelta < 0)
    throw InsufficientChips("balance too low for " + std::string(reason));
  Statement(*this, "UPDATE accounts SET chips = chips + ?, force_side_shows = force_side_shows + ?"
                   " WHERE player_id = ?")
      .Bind(chipsDelta).Bind(forceDelta).Bind(playerId).Run();
  Statement(*this, "INSERT INTO moves (player_id, chips, force_side_shows, reason)"
                   " VALUES (?,?,?,?)")
      .Bind(playerId).Bind(chipsDelta).Bind(forceDelta).Bind(reason).Run();
  // When both balances move, this is the force side show balance, so a caller that needs the chips
  // as well has to read the account again, as PayIntoPot does.
  return forceDelta != 0 ? a.forceSideShows + forceDelta : a.chips + chipsDelta;
}

namespace {
// Without this a debit of -50 would become a credit of 50. It also makes the negation in the
// callers safe from overflow, since only the lowest negative value has no positive counterpart.
void RequireNonNegative(std::int64_t amount) {
  if (amount < 0) throw std::invalid_argument("negative amount");
}
}  // namespace

std::int64_t SqliteLedger::Debit(std::string_view playerId, std::int64_t amount,
                                 std::string_view reason) {
  RequireNonNegative(amount);
  // Locked before the transaction is opened and so released after it has ended: locals are
  // destroyed in reverse order, and a rollback still runs under the lock. The other writing calls
  // keep the same order.
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto balance = MoveLocked(playerId, -amount, 0, reason);
  t.Commit();
  return balance;
}

std::int64_t SqliteLedger::Credit(std::string_view playerId, std::int64_t amount,
                                  std::string_view reason) {
  RequireNonNegative(amount);
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto balance = MoveLocked(playerId, amount, 0, reason);
  t.Commit();
  return balance;
}

std::int64_t SqliteLedger::DebitForceSideShows(std::string_view playerId, std::int64_t count) {
  RequireNonNegative(count);
  return MoveForceSideShows(playerId, -count, "force side show");
}

std::int64_t SqliteLedger::CreditForceSideShows(std::string_view playerId, std::int64_t count) {
  RequireNonNegative(count);
  return MoveForceSideShows(playerId, count, "force side show credit");
}

std::int64_t SqliteLedger::MoveForceSideShows(std::string_view playerId, std::int64_t delta,
                                              std::string_view reason) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  // A count of zero is answered by reading, because MoveLocked would take it for a chip move and
  // return the chip balance. An unknown player is still refused.
  auto balance = delta == 0 ? RequireLocked(playerId).account.forceSideShows
                            : MoveLocked(playerId, 0, delta, reason);
  t.Commit();
  return balance;
}

// If A pays 100 and B, who has 50, is to pay 100, the throw for B rolls back A's payment too. A
// player may appear more than once; each entry returns his balances just after that payment.
std::vector<Balance> SqliteLedger::PayIntoPot(std::string_view potId,
                                              const std::vector<PotPayment>& payments) {
  for (const auto& p : payments) {
    RequireNonNegative(p.chips);
    RequireNonNegative(p.forceSideShows);
  }
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  std::vector<Balance> balances;
  for (const auto& p : payments) {
    MoveLocked(p.playerId, -p.chips, -p.forceSideShows, p.reason);
    // Only the chips are entered as a share. Force side shows spent with the bet are not recorded
    // here, so a refund does not bring them back.
    Statement(*this, "INSERT INTO pot_shares (pot_id, player_id, chips) VALUES (?,?,?)")
        .Bind(potId).Bind(p.playerId).Bind(p.chips).Run();
    auto after = RequireLocked(p.playerId).account;
    balances.push_back({after.chips, after.forceSideShows});
  }
  t.Commit();
  return balances;
}

// The sum always yields exactly one row, so the result of Step needs no test; COALESCE turns the
// NULL of a pot without shares into 0.
std::int64_t SqliteLedger::PotLocked(std::string_view potId) {
  Statement s(*this, "SELECT COALESCE(SUM(chips),0) FROM pot_shares WHERE pot_id = ?");
  s.Bind(potId);
  s.Step();
  return s.Int(0);
}

std::vector<std::int64_t> SqliteLedger::SettlePot(std::string_view potId,
                                                  const std::vector<Payout>& payouts,
                                                  std::string_view reason) {
  std::int64_t paid = 0;
  for (const auto& p : payouts) {
    RequireNonNegative(p.chips);
    paid += p.chips;
  }
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  const std::int64_t held = PotLocked(potId);
  // Keeps a settlement from creating or losing chips: a pot of 600 accepts payouts of 400 and 200
  // but not 400 and 100. A pot already settled holds 0, so settling it again with the same
  // winnings is refused here.
  if (held != paid)
    throw std::logic_error("pot " + std::string(potId) + " holds " + std::to_string(held) +
                           ", payouts add up to " + std::to_string(paid));
  std::vector<std::int64_t> balances;
  for (const auto& p : payouts) balances.push_back(MoveLocked(p.playerId, p.chips, 0, reason));
  Statement(*this, "DELETE FROM pot_shares WHERE pot_id = ?").Bind(potId).Run();
  t.Commit();
  return balances;
}

// Payments are added up per player, in the order of their first payment: A 100, B 100, A 200 gives
// A 300, then B 100. As the shares are deleted in the same transaction, a second refund of the pot
// finds nothing and pays nothing.
std::vector<Payout> SqliteLedger::RefundPotLocked(std::string_view potId) {
  std::vector<Payout> refunds;
  {
    // The inner block ends the read and hands the statement back before the moves and the DELETE
    // below change the data.
    Statement s(*this, "SELECT player_id, SUM(chips) FROM pot_shares WHERE pot_id = ?"
                       " GROUP BY player_id ORDER BY MIN(id)");
    s.Bind(potId);
    while (s.Step()) refunds.push_back({s.Text(0), s.Int(1)});
  }
  for (const auto& r : refunds) {
    // A share of zero stays in the returned list but leaves no empty row in moves.
    if (r.chips > 0) MoveLocked(r.playerId, r.chips, 0, "refund");
  }
  Statement(*this, "DELETE FROM pot_shares WHERE pot_id = ?").Bind(potId).Run();
  return refunds;
}

std::vector<Payout> SqliteLedger::RefundPot(std::string_view potId) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto refunds = RefundPotLocked(potId);
  t.Commit();
  return refunds;
}

// Refunds whatever pot has shares, without knowing whether a game still uses it, so it must run
// before tables start to play; otherwise their later settlements would find an empty pot. All pots
// are refunded in one transaction.
std::vector<SqliteLedger::Refund> SqliteLedger::RefundOpenPots() {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  std::vector<std::string> pots;
  {
    // The ids are collected first because each refund deletes rows from the table this query
    // reads.
    Statement s(*this, "SELECT DISTINCT pot_id FROM pot_shares ORDER BY pot_id");
    while (s.Step()) pots.push_back(s.Text(0));
  }
  std::vector<Refund> refunds;
  for (const auto& pot : pots) {
    for (auto& r : RefundPotLocked(pot)) refunds.push_back({pot, std::move(r.playerId), r.chips});
  }
  t.Commit();
  return refunds;
}

AccountProfile SqliteLedger::Login(const LoginRequest& r) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto p = LoginLocked(r);
  t.Commit();
  return p;
}

// One transaction for the whole list: a failure at one login leaves none of them recorded. The
// picture is written after LoginLocked, when the account is sure to exist.
void SqliteLedger::LoginAll(const std::vector<PicturedLogin>& logins) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  for (const auto& [login, profile] : logins) {
    LoginLocked(login);
    Statement(*this, "UPDATE accounts SET profile = ? WHERE player_id = ?")
        .Bind(profile).Bind(login.playerId).Run();
  }
  t.Commit();
}

AccountProfile SqliteLedger::LoginLocked(const LoginRequest& r) {
  if (!FindLocked(r.playerId)) {
    // The first account gets uid 100001 (100000 + 1), the next 100002. The transaction's write
    // lock keeps two signups from computing the same number.
    Statement(*this,
              "INSERT INTO accounts (player_id, uid, name, facebook, chips, force_side_shows)"
              " VALUES (?, (SELECT COALESCE(MAX(uid), 100000) + 1 FROM accounts), ?, ?, 0, 0)")
        .Bind(r.playerId).Bind(r.name).Bind(std::string_view(r.facebook ? "1" : "0")).Run();
    // The account is inserted with zero balances and the starting amounts come as a move, so that
    // moves adds up to the balances from the first chip on.
    MoveLocked(r.playerId, r.startChips, r.startForceSideShows, "signup");
  }
  // A social login brings its current name each time; other players keep the name stored when the
  // account was made.
  if (r.facebook)
    Statement(*this, "UPDATE accounts SET name = ? WHERE player_id = ?")
        .Bind(r.name).Bind(r.playerId).Run();
  // The account row remembers only the latest device, while the devices table collects each one
  // used; OR IGNORE lets a known pair pass without an error.
  Statement(*this, "UPDATE accounts SET device_id = ? WHERE player_id = ?")
      .Bind(r.deviceId).Bind(r.playerId).Run();
  Statement(*this, "INSERT OR IGNORE INTO devices (player_id, device_id) VALUES (?, ?)")
      .Bind(r.playerId).Bind(r.deviceId).Run();
  return *FindLocked(r.playerId);
}

// A pair of player and device is stored once, so this counts different devices and not logins; an
// unknown player has 0.
std::int64_t SqliteLedger::DeviceCount(std::string_view playerId) {
  std::lock_guard lock(mutex_);
  Statement s(*this, "SELECT COUNT(*) FROM devices WHERE player_id = ?");
  s.Bind(playerId);
  s.Step();
  return s.Int(0);
}

bool SqliteLedger::KnowsDevice(std::string_view playerId, std::string_view deviceId) {
  std::lock_guard lock(mutex_);
  Statement s(*this, "SELECT 1 FROM devices WHERE player_id = ? AND device_id = ?");
  s.Bind(playerId).Bind(deviceId);
  return s.Step();
}

SqliteLedger::Claim SqliteLedger::ClaimReward(std::string_view playerId, std::string_view kind,
                                              double now, double interval, std::int64_t chips,
                                              std::int64_t forceSideShows) {
  // Whatever is not "bonus" is handled as the video reward, with its own time stamp.
  const bool bonus = kind == "bonus";
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto p = RequireLocked(playerId);
  double last = bonus ? p.lastBonusAt : p.lastVideoAt;
  // The second value is the time left, in the unit of now and interval: a last claim at 1000, an
  // interval of 86400 and now at 2000 leave 85400. A negative last means never claimed and passes
  // at once. Returning here rolls back a transaction that changed nothing.
  if (last >= 0 && now - last < interval) return {false, interval - (now - last)};
  MoveLocked(playerId, chips, forceSideShows, bonus ? "daily bonus" : "video reward");
  // Stored in the same transaction as the reward, so a claim cannot be paid without starting the
  // interval.
  Statement(*this, bonus ? "UPDATE accounts SET last_bonus_at = ? WHERE player_id = ?"
                         : "UPDATE accounts SET last_video_at = ? WHERE player_id = ?")
      .Bind(now).Bind(playerId).Run();
  t.Commit();
  return {true, interval};
}

PurchaseResult SqliteLedger::CreditPurchase(const PurchaseCredit& c) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  auto p = RequireLocked(c.playerId);
  // The receipt and the credit are committed together, so an order sent again after a crash or a
  // lost answer is either credited in full or recognized here. The order id alone decides,
  // whichever player it comes with; a repeat gets the present balances and no credit.
  Statement seen(*this, "SELECT 1 FROM receipts WHERE order_id = ?");
  seen.Bind(c.orderId);
  if (seen.Step()) return {false, p.account.chips, p.account.forceSideShows, false};
  Statement(*this, "INSERT INTO receipts (order_id, player_id, package_name, chips,"
                   " force_side_shows) VALUES (?,?,?,?,?)")
      .Bind(c.orderId).Bind(c.playerId).Bind(c.packageName).Bind(c.chips)
      .Bind(c.forceSideShows).Run();
  MoveLocked(c.playerId, c.chips, c.forceSideShows, "purchase");
  // Judged on this one purchase, not on a running total: with a threshold of 5000, two purchases
  // of 3000 do not qualify. A threshold of 0 or less turns the rule off.
  bool newVip = !p.account.vip && c.vipThreshold > 0 && c.chips >= c.vipThreshold;
  if (newVip)
    Statement(*this, "UPDATE accounts SET vip = 1 WHERE player_id = ?").Bind(c.playerId).Run();
  auto after = *FindLocked(c.playerId);
  t.Commit();
  return {true, after.account.chips, after.account.forceSideShows, newVip};
}

std::int64_t SqliteLedger::SettleSpin(std::string_view playerId, std::int64_t stake,
                                      std::int64_t win) {
  RequireNonNegative(stake);
  RequireNonNegative(win);
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  // The stake is taken before the win is added, so the player must own it beforehand: with 50
  // chips, a stake of 100 is refused even if the win is 500.
  MoveLocked(playerId, -stake, 0, "slots stake");
  auto balance = MoveLocked(playerId, win, 0, "slots win");
  t.Commit();
  return balance;
}

void SqliteLedger::SetDisplay(std::string_view playerId, const std::optional<std::string>& tempname,
                              const std::optional<std::string>& profile) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  // Also refuses an unknown player when neither value is given. An absent value leaves its column
  // as it is.
  RequireLocked(playerId);
  if (tempname)
    Statement(*this, "UPDATE accounts SET tempname = ? WHERE player_id = ?")
        .Bind(*tempname).Bind(playerId).Run();
  if (profile)
    Statement(*this, "UPDATE accounts SET profile = ? WHERE player_id = ?")
        .Bind(*profile).Bind(playerId).Run();
  t.Commit();
}

// Marks the details as given through vip_detail; whether the player is a VIP is a separate column
// that stays untouched.
void SqliteLedger::SetVipDetails(std::string_view playerId, std::string_view mobile,
                                 std::string_view email) {
  std::lock_guard lock(mutex_);
  Transaction t(*this);
  RequireLocked(playerId);
  Statement(*this, "UPDATE accounts SET mobile = ?, email = ?, vip_detail = 1 WHERE player_id = ?")
      .Bind(mobile).Bind(email).Bind(playerId).Run();
  t.Commit();
}

Totals SqliteLedger::ChipTotals() {
  std::lock_guard lock(mutex_);
  // One statement reads all three sums, so they describe the same moment. After a signup with 1000
  // chips and a bet of 100, accounts holds 900, moves 1000 - 100 = 900, and the pots 100. The
  // first two should always agree, since a bet leaves the account and is booked in moves together.
  Statement s(*this, "SELECT (SELECT COALESCE(SUM(chips),0) FROM accounts),"
                     " (SELECT COALESCE(SUM(chips),0) FROM moves),"
                     " (SELECT COALESCE(SUM(chips),0) FROM pot_shares)");
  s.Step();
  return {s.Int(0), s.Int(1), s.Int(2)};
}

}  // namespace kp::server
