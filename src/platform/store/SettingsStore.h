#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/Subscription.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kp {

// The file could not be opened, read or written (missing folder rights, a corrupt or foreign
// file). The store never replaces such a file: the message names the path and the cause.
class SettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The player's persisted key-value settings: integers, floats and texts by key. Each Set is on
// disk when it returns (SQLite in WAL mode with full sync), so a process killed at any moment
// loses nothing it had stored before. A key holds one value of one kind; a Get of a key that is
// absent, or holds another kind, returns the default. There is no delete.
// Every value is also kept in memory, read in full when the store opens: a Get never touches the
// file, so code that runs every frame may read settings freely. The file stays the durable copy,
// written through on each Set; the store is its only writer while open.
// Owned by whoever opens it (the app, for its whole run); main thread only.
class SettingsStore {
 public:
  // Opens (creating when absent) the store at path; its folder is created as needed.
  explicit SettingsStore(std::filesystem::path path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // $XDG_DATA_HOME/kesmarilo, else ~/.local/share/kesmarilo.
  static std::filesystem::path DataFolder();
  // DataFolder() / "settings.db".
  static std::filesystem::path DefaultPath();

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, std::int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;

  // Calls `listener` after each Set that changes the value (or the kind) of `key`, while the
  // subscription lives. A Set of the value the key already holds calls nobody.
  [[nodiscard]] Subscription OnChange(std::string key, std::function<void()> listener);

  const std::filesystem::path& Path() const { return path_; }

 private:
  enum Kind { kInt = 1, kFloat = 2, kString = 3 };
  // Alternative index + 1 is the stored kind.
  using Value = std::variant<std::int32_t, float, std::string>;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  struct Watch {
    std::string key;
    std::shared_ptr<Subscription::Slot> slot;
  };

  void MakeNewStore() const;
  void Prepare();
  void LoadAll();
  void Exec(const char* sql);
  [[noreturn]] void Fail(const char* what) const;
  const Value* Find(std::string_view key) const;
  void Write(std::string_view key, Kind kind);
  void Keep(std::string_view key, Value value);
  void Notify(std::string_view key);
  void DropEndedWatches();

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
  std::vector<Watch> watches_;
  int notifying_ = 0;
};

}  // namespace kp
