#include "platform/store/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <sqlite3.h>

namespace kp {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kHas = "SELECT 1 FROM settings WHERE key = ?1";

// Resets a statement however the step that used it ended.
struct Reset {
  sqlite3_stmt* stmt;
  ~Reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

fs::path SettingsStore::DataFolder() {
  // Relative XDG paths are invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "kesmarilo";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  if (!home || !*home) throw SettingsStoreError("settings store: no home folder to keep data in");
  return fs::path(home) / ".local" / "share" / "kesmarilo";
}

fs::path SettingsStore::DefaultPath() { return DataFolder() / "settings.db"; }

SettingsStore::SettingsStore(fs::path path) : path_(std::move(path)) {
  std::error_code ec;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  if (ec)
    throw SettingsStoreError("settings store " + path_.string() + ": cannot create its folder: " +
                             ec.message());
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    Fail("cannot open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  // These are the first reads of the file: a foreign or damaged file fails here, and is left
  // as it is for the player (or support) to look at.
  Exec("PRAGMA journal_mode = WAL");
  Exec("PRAGMA synchronous = FULL");
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
    Fail("cannot check");
  const int rc = sqlite3_step(check);
  const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
  const bool ok = verdict && std::string_view(reinterpret_cast<const char*>(verdict)) == "ok";
  sqlite3_finalize(check);
  if (!ok) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SettingsStoreError("settings store " + path_.string() + ": the file is damaged");
  }
  Exec(kSchema);
  Prepare();
}

SettingsStore::~SettingsStore() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(has_);
  if (db_) sqlite3_close_v2(db_);
}

void SettingsStore::Fail(const char* what) const {
  std::string message = "settings store " + path_.string() + ": " + what + ": " +
                        (db_ ? sqlite3_errmsg(db_) : "out of memory");
  if (db_ && !select_) {
    // Opening failed part-way: nothing else will close it.
    sqlite3_close_v2(db_);
    const_cast<SettingsStore*>(this)->db_ = nullptr;
  }
  throw SettingsStoreError(message);
}

void SettingsStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    sqlite3_free(error);
    Fail("cannot read or write");
  }
}

void SettingsStore::Prepare() {
  if (sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v3(db_, kHas, -1, SQLITE_PREPARE_PERSISTENT, &has_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(has_);
    select_ = upsert_ = has_ = nullptr;
    Fail("cannot prepare");
  }
}

bool SettingsStore::Lookup(std::string_view key, Kind kind) const {
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) return sqlite3_column_int(select_, 0) == kind;
  if (rc != SQLITE_DONE) Fail("cannot read");
  return false;
}

std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  Reset r{select_};
  return Lookup(key, kInt) ? sqlite3_column_int(select_, 1) : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  Reset r{select_};
  return Lookup(key, kFloat) ? static_cast<float>(sqlite3_column_double(select_, 1)) : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  Reset r{select_};
  if (!Lookup(key, kString)) return std::string(defaultValue);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)))
              : std::string();
}

bool SettingsStore::HasKey(std::string_view key) const {
  Reset r{has_};
  sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(has_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read");
  return rc == SQLITE_ROW;
}

void SettingsStore::Write(std::string_view key, Kind kind) {
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, kind);
  if (sqlite3_step(upsert_) != SQLITE_DONE) Fail("cannot write");
}

void SettingsStore::SetInt(std::string_view key, std::int32_t value) {
  Reset r{upsert_};
  sqlite3_bind_int(upsert_, 3, value);
  Write(key, kInt);
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  Reset r{upsert_};
  sqlite3_bind_double(upsert_, 3, value);
  Write(key, kFloat);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  Reset r{upsert_};
  sqlite3_bind_text(upsert_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  Write(key, kString);
}

}  // namespace kp
