#pragma once
// The durable record of completed purchases that the game server has not yet acknowledged. A
// purchase is written here before it is sent for crediting and removed only when the server
// says it is credited (or was already); whatever fails in between (network, server, the app
// killed), the entry is there at the next start and is sent again. The server credits each
// receipt once, so sending again never credits twice.
//
// One file per purchase in its own folder, written to a temporary name, flushed to the disk and
// renamed, so an entry is either whole or absent. File names are the journal's own (a counter
// and the time), never taken from a receipt. A file that cannot be read back is reported with
// its path and left as it is: never replaced, never removed. Owned by the store controller;
// main thread only.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kp {

struct JournalEntry {
  std::string id;         // the journal's name for the entry, set by Add
  bool deal = false;      // credited through the deal endpoint
  std::string playerId;
  std::string productId;
  std::string price;      // the localized price text, as the store gave it
  std::string receipt;    // the store's receipt, unchanged
};

class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PurchaseJournal {
 public:
  explicit PurchaseJournal(std::filesystem::path folder);

  // Keeps the entry durably and returns its id; a receipt already kept returns the id it has.
  // Throws JournalError when it cannot be made durable (disk full, no folder).
  std::string Add(JournalEntry entry);
  // Forgets the entry; an unknown id is ignored. Throws JournalError when it cannot.
  void Remove(const std::string& id);
  // Every entry kept, oldest first; unreadable files are left out and listed by Unreadable().
  std::vector<JournalEntry> Pending() const;
  std::vector<std::filesystem::path> Unreadable() const;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::uint64_t counter_ = 0;
};

}  // namespace kp
