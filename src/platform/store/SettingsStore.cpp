/*
 * Keeps typed settings in a SQLite table and mirrors them in memory. The constructor opens and
 * checks the file, prepares one upsert statement and loads the rows into values_; the getters then
 * read only that map. A Set binds its value, lets Write run the statement, and then has Keep
 * update the map and call the listeners of a changed key. A failed write throws before Keep, so
 * memory and listeners see nothing of it.
 */
#include "platform/store/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <sqlite3.h>

#include "platform/store/NewSqliteFile.h"

namespace kp {

namespace fs = std::filesystem;

namespace {

// The value column has no declared type, so SQLite stores each value as it was bound; kind tells
// LoadAll how to read it back.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// Resets a statement however the step that used it ended.
struct Reset {
  sqlite3_stmt* stmt;
  // Runs also when Write throws, so the next Set finds the shared statement ready and no binding
  // still points at the caller's key.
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
    // Without a usable HOME, the folder comes from the account's passwd entry.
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
  // A new file is made only when the path is known to be absent; if the lookup itself fails, the
  // open below reports the error.
  if (!fs::exists(path_, ec) && !ec) MakeNewStore();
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
    // A constructor that throws gets no destructor call, so the connection is closed here.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SettingsStoreError("settings store " + path_.string() + ": the file is damaged");
  }
  // An existing database may lack the table; for one that has it this changes nothing.
  Exec(kSchema);
  Prepare();
  LoadAll();
}

void SettingsStore::MakeNewStore() const {
  try {
    NewSqliteFile::Make(path_, kSchema);
  } catch (const std::runtime_error& e) {
    throw SettingsStoreError("settings store " + path_.string() + ": cannot create it: " + e.what());
  }
}

SettingsStore::~SettingsStore() {
  sqlite3_finalize(upsert_);
  if (db_) sqlite3_close_v2(db_);
}

// Builds the message first, since the error text is lost once the connection closes. A null
// upsert_ means that the constructor has not got past Prepare.
void SettingsStore::Fail(const char* what) const {
  std::string message = "settings store " + path_.string() + ": " + what + ": " +
                        (db_ ? sqlite3_errmsg(db_) : "out of memory");
  if (db_ && !upsert_) {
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
  if (sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) !=
      SQLITE_OK) {
    // Stays null so that Fail closes the connection.
    upsert_ = nullptr;
    Fail("cannot prepare");
  }
}

// Rows of an unknown kind are kept on disk untouched and read as absent, as before.
void SettingsStore::LoadAll() {
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db_, kSelectAll, -1, &rows, nullptr) != SQLITE_OK) Fail("cannot read");
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    if (!key) continue;
    const std::string name(key, static_cast<std::size_t>(sqlite3_column_bytes(rows, 0)));
    switch (sqlite3_column_int(rows, 1)) {
      case kInt:
        values_.emplace(name, Value(std::in_place_index<0>, sqlite3_column_int(rows, 2)));
        break;
      case kFloat:
        values_.emplace(name, Value(std::in_place_index<1>,
                                    static_cast<float>(sqlite3_column_double(rows, 2))));
        break;
      case kString: {
        // A NULL value reads as an empty text. SetString stores NULL when given a string_view
        // whose data() is null, such as a default-constructed one.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
        values_.emplace(name, Value(std::in_place_index<2>,
                                    text ? std::string(text, static_cast<std::size_t>(
                                                                 sqlite3_column_bytes(rows, 2)))
                                         : std::string()));
        break;
      }
      default:
        break;
    }
  }
  sqlite3_finalize(rows);
  if (rc != SQLITE_DONE) Fail("cannot read");
}

const SettingsStore::Value* SettingsStore::Find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  const Value* value = Find(key);
  // get_if yields null for another kind: a key stored as the float 2.5 makes GetInt return
  // defaultValue.
  const auto* number = value ? std::get_if<std::int32_t>(value) : nullptr;
  return number ? *number : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  const Value* value = Find(key);
  const auto* number = value ? std::get_if<float>(value) : nullptr;
  return number ? *number : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* value = Find(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

Subscription SettingsStore::OnChange(std::string key, std::function<void()> listener) {
  auto slot = std::make_shared<Subscription::Slot>();
  slot->fn = std::move(listener);
  // watches_ owns the slot and the subscription refers to it only weakly, so the subscription does
  // not keep the listener alive.
  Subscription subscription{std::weak_ptr<Subscription::Slot>(slot)};
  DropEndedWatches();
  watches_.push_back({std::move(key), std::move(slot)});
  return subscription;
}

// The caller must have bound the value as ?3 and hold a Reset. The key is bound without a copy,
// which works because Reset clears the binding before the caller's view can end.
void SettingsStore::Write(std::string_view key, Kind kind) {
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, kind);
  if (sqlite3_step(upsert_) != SQLITE_DONE) Fail("cannot write");
}

// Called once the row is on disk, so memory never holds what the file lacks.
void SettingsStore::Keep(std::string_view key, Value value) {
  // Variants of different kinds compare unequal, so replacing the integer 1 by the float 1.0
  // counts as a change and notifies.
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second != value) {
    it->second = std::move(value);
  } else {
    return;
  }
  Notify(key);
}

// Only outside a notification: one under way walks the list by index.
void SettingsStore::DropEndedWatches() {
  if (notifying_ == 0) std::erase_if(watches_, [](const Watch& w) { return !w.slot->alive; });
}

// A listener may set keys, subscribe or drop a subscription while it runs; only the watches
// present at the start are called.
void SettingsStore::Notify(std::string_view key) {
  DropEndedWatches();
  ++notifying_;
  // Lowers the depth again even if a listener throws; otherwise ended watches would never be
  // dropped afterwards.
  struct Done {
    int& depth;
    ~Done() { --depth; }
  } done{notifying_};
  // Nothing is erased while notifying_ is above zero, so indexes below count stay valid even when
  // a listener subscribes or sets another key.
  const std::size_t count = watches_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (watches_[i].key != key || !watches_[i].slot->alive) continue;
    const auto slot = watches_[i].slot;  // the vector may grow under the call
    slot->fn();
  }
}

// The inner block resets the statement before Keep runs the listeners, because a listener may call
// a Set and use the same upsert_.
void SettingsStore::SetInt(std::string_view key, std::int32_t value) {
  {
    Reset r{upsert_};
    sqlite3_bind_int(upsert_, 3, value);
    Write(key, kInt);
  }
  Keep(key, Value(std::in_place_index<0>, value));
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  {
    Reset r{upsert_};
    // The widening to double is exact, so for a finite value LoadAll's cast back to float gives
    // the same number.
    sqlite3_bind_double(upsert_, 3, value);
    Write(key, kFloat);
  }
  Keep(key, Value(std::in_place_index<1>, value));
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  {
    Reset r{upsert_};
    sqlite3_bind_text(upsert_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    Write(key, kString);
  }
  Keep(key, Value(std::in_place_index<2>, std::string(value)));
}

}  // namespace kp
