/*
 * Keeps each completed purchase as a small JSON file and rebuilds its lists from the folder on
 * every call, with no copy held in memory. Add looks for the receipt among the readable entries
 * before it writes a new file; Pending and Unreadable split the same sorted file list by whether
 * Read accepts each one. Failed writes and removals surface as JournalError.
 */
#include "lobby/PurchaseJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

namespace kp {

namespace {

namespace fs = std::filesystem;
constexpr const char* kSuffix = ".purchase";

std::string Serialise(const JournalEntry& e) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("kind");
  w.String(e.deal ? "deal" : "package");
  w.Key("playerId");
  w.String(e.playerId);
  w.Key("productId");
  w.String(e.productId);
  w.Key("price");
  w.String(e.price);
  w.Key("receipt");
  w.String(e.receipt);
  w.EndObject();
  return out;
}

// Whole or not at all: the file is complete on the disk before it takes its name.
void WriteDurably(const fs::path& file, const std::string& text) {
  // The added ".tmp" becomes the extension, so Files passes over a half-written file left by a
  // killed app.
  const fs::path temporary = file.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw JournalError("cannot write " + temporary.string());
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A write that broke off leaves done short of the size, so it fails here like a failed flush.
  // The flush must come before the rename, or after a crash the final name could stand for
  // incomplete data.
  const bool synced = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (!synced) {
    fs::remove(temporary, ec);
    throw JournalError("cannot write " + temporary.string() + " to the disk");
  }
  fs::rename(temporary, file, ec);
  if (ec) throw JournalError("cannot name " + file.string() + ": " + ec.message());
  // The new name lives in the directory, so flushing the file alone would not make the rename
  // durable.
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool Read(const fs::path& file, JournalEntry& entry) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  try {
    const JsonDocument doc = JsonDocument::Parse(text.str());
    const JsonValue root = doc.Root();
    const std::string kind = root["kind"].ScalarText();
    entry.deal = kind == "deal";
    entry.playerId = root["playerId"].ScalarText();
    entry.productId = root["productId"].ScalarText();
    entry.price = root["price"].ScalarText();
    entry.receipt = root["receipt"].ScalarText();
    // The id is not in the JSON; it is the file name without its suffix, which is what Remove
    // needs to find the file again.
    entry.id = file.stem().string();
    return (kind == "deal" || kind == "package") && !entry.playerId.empty() &&
           !entry.productId.empty() && !entry.receipt.empty();
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder that does not exist yet sets ec and gives an empty list instead of throwing.
  for (const auto& item : fs::directory_iterator(folder, ec))
    if (item.path().extension() == kSuffix) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

PurchaseJournal::PurchaseJournal(fs::path folder) : folder_(std::move(folder)) {}

std::string PurchaseJournal::Add(JournalEntry entry) {
  for (const JournalEntry& kept : Pending())
    if (kept.receipt == entry.receipt) return kept.id;
  std::error_code ec;
  // The error is not looked at here: without a folder, opening the temporary file fails and
  // WriteDurably throws.
  fs::create_directories(folder_, ec);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  // Zero-padded, so the names sort in the order the purchases were made.
  char name[64];
  // A clock of 1234567890123 ms and a first Add give "001234567890123-000001". The counter
  // separates entries made in the same millisecond; it starts again with each journal object,
  // where the time tells the names apart.
  std::snprintf(name, sizeof name, "%015lld-%06llu", static_cast<long long>(now),
                static_cast<unsigned long long>(++counter_ % 1000000));
  entry.id = name;
  WriteDurably(folder_ / (entry.id + kSuffix), Serialise(entry));
  return entry.id;
}

void PurchaseJournal::Remove(const std::string& id) {
  // An id with a slash could lead to a path outside the folder, so it is ignored like an empty
  // one. A file already gone sets no error below.
  if (id.empty() || id.find('/') != std::string::npos) return;
  std::error_code ec;
  fs::remove(folder_ / (id + kSuffix), ec);
  if (ec) throw JournalError("cannot remove " + (folder_ / (id + kSuffix)).string() + ": " + ec.message());
}

std::vector<JournalEntry> PurchaseJournal::Pending() const {
  std::vector<JournalEntry> out;
  for (const fs::path& file : Files(folder_)) {
    JournalEntry e;
    if (Read(file, e)) out.push_back(std::move(e));
  }
  return out;
}

std::vector<fs::path> PurchaseJournal::Unreadable() const {
  std::vector<fs::path> out;
  for (const fs::path& file : Files(folder_)) {
    JournalEntry e;
    if (!Read(file, e)) out.push_back(file);
  }
  return out;
}

}  // namespace kp
