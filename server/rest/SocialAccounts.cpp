/*
 * Stores accounts, and time-limited grants that tie a secret to an account id, in an SQLite file.
 * The public methods take the mutex and then reach the shared connection through Db, which opens
 * the file at first use. Secrets are stored and looked up as SHA-256 digests, so the file does not
 * hold their text. Database errors met while opening or stepping surface as exceptions.
 */
#include "server/rest/SocialAccounts.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace kp::server {

namespace {

// Runs at each opening, so it must leave existing tables alone. The paired key lets one secret
// hold a separate grant of each kind.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS social_accounts (
  id   TEXT PRIMARY KEY,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS social_grants (
  secret_hash BLOB NOT NULL,
  kind        INTEGER NOT NULL,
  id          TEXT NOT NULL,
  expires_at  REAL NOT NULL,
  PRIMARY KEY (secret_hash, kind)
);
)sql";

// The digest is 32 raw bytes, not hex, which is why it is bound as a blob.
std::string Hash(std::string_view secret) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// Ids look like a social network's: 16 digits, never starting with 0.
std::string RandomId() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random bytes for an account");
  std::string id;
  for (unsigned char b : raw) id += static_cast<char>('0' + b % 10);
  // A leading 0 is redrawn from the same byte: 20 gives 0 at first, then 20 % 9 = 2 makes it 3.
  if (id[0] == '0') id[0] = '1' + raw[0] % 9;
  return id;
}

// Owns one prepared statement for its scope. Parameters count from 1 but result columns from 0.
struct Statement {
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("social accounts: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(s); }
  Statement& Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary argument may be gone by the
    // time Step runs.
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, const std::string& bytes) {
    sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, double value) {
    sqlite3_bind_double(s, i, value);
    return *this;
  }
  Statement& Bind(int i, SocialAccounts::Grant kind) {
    sqlite3_bind_int(s, i, static_cast<int>(kind));
    return *this;
  }
  // True means a row is ready to read; false means the statement has finished, as a plain insert
  // or delete does on its first step.
  bool Step() {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("social accounts: ") + sqlite3_errmsg(sqlite3_db_handle(s)));
  }
  std::string Text(int i) {
    // The text is fetched before its length, since the fetch may convert the value and change the
    // byte count. NULL reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
  }
  sqlite3_stmt* s = nullptr;
};

}  // namespace

SocialAccounts::SocialAccounts(std::filesystem::path file) : file_(std::move(file)) {}

// Call with the mutex held, as it may set the shared connection.
sqlite3* SocialAccounts::Db() {
  if (db_) return db_;
  sqlite3* db = nullptr;
  if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) {
    // A failed open can still hand back a handle, so the message is copied first and the handle
    // then closed.
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file_.string() + ": " + why);
  }
  // Set before the schema runs because Execute works on db_; if the schema fails it is cleared
  // again, and the next call retries the opening.
  db_ = db;
  // Waits up to two seconds for another connection's lock before reporting the database busy.
  sqlite3_busy_timeout(db_, 2000);
  try {
    Execute(kSchema);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  return db_;
}

SocialAccounts::~SocialAccounts() { sqlite3_close(db_); }

void SocialAccounts::Execute(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("social accounts: " + why);
  }
}

SocialAccount SocialAccounts::Create(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (;;) {
    SocialAccount account{RandomId(), std::string(name)};
    sqlite3* db = Db();
  Statement insert(db, "INSERT OR IGNORE INTO social_accounts (id, name) VALUES (?, ?)");
    insert.Bind(1, account.id).Bind(2, account.name).Step();
    // An id already taken makes OR IGNORE skip the insert, leaving 0 changes, and the loop draws
    // another id.
    if (sqlite3_changes(db) == 1) return account;
  }
}

std::optional<SocialAccount> SocialAccounts::Find(std::string_view id) {
  std::lock_guard lock(mutex_);
  Statement select(Db(), "SELECT name FROM social_accounts WHERE id = ?");
  if (!select.Bind(1, id).Step()) return std::nullopt;
  return SocialAccount{std::string(id), select.Text(0)};
}

void SocialAccounts::Give(Grant kind, std::string_view secret, std::string_view id,
                          double expiresAt) {
  std::lock_guard lock(mutex_);
  // Giving the same secret and kind again replaces the earlier id and expiry.
  Statement insert(Db(),
                   "INSERT OR REPLACE INTO social_grants (secret_hash, kind, id, expires_at) "
                   "VALUES (?, ?, ?, ?)");
  insert.BindBlob(1, Hash(secret)).Bind(2, kind).Bind(3, id).Bind(4, expiresAt);
  insert.Step();
}

std::optional<std::string> SocialAccounts::Holder(Grant kind, std::string_view secret, double now) {
  if (secret.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  // A grant is void from its expiry on: one that expires at 500 is refused at 500, the same bound
  // ForgetExpired deletes by.
  Statement select(Db(),
                   "SELECT id FROM social_grants WHERE secret_hash = ? AND kind = ? AND expires_at > ?");
  if (!select.BindBlob(1, Hash(secret)).Bind(2, kind).Bind(3, now).Step())
    return std::nullopt;
  return select.Text(0);
}

// Revoking a grant that does not exist deletes nothing and is no error.
void SocialAccounts::Revoke(Grant kind, std::string_view secret) {
  std::lock_guard lock(mutex_);
  Statement remove(Db(), "DELETE FROM social_grants WHERE secret_hash = ? AND kind = ?");
  remove.BindBlob(1, Hash(secret)).Bind(2, kind).Step();
}

// Frees space without changing any answer for the same time, since Holder already passes over
// expired grants.
void SocialAccounts::ForgetExpired(double now) {
  std::lock_guard lock(mutex_);
  Statement remove(Db(), "DELETE FROM social_grants WHERE expires_at <= ?");
  remove.Bind(1, now).Step();
}

}  // namespace kp::server
