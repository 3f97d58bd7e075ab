/*
 * Builds a database beside its final path, then puts it in place with a rename. Make clears
 * leftovers, applies the schema, closes the connection, syncs the file, renames it and syncs the
 * folder; a failure up to the rename removes the partial file and throws.
 */
#include "platform/store/NewSqliteFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include <sqlite3.h>

namespace kp {

namespace fs = std::filesystem;

namespace {

bool SyncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The empty suffix removes the database itself; absent files are no error here.
void RemoveWithSidecars(const fs::path& file) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    fs::remove(file.string() + suffix, ignored);
}

}  // namespace

// Nothing reads the file before the rename, so its making needs neither journal nor syncs; the
// one sync before the rename makes it whole on disk.
void NewSqliteFile::Make(const fs::path& path, const char* schema) {
  fs::path part = path;
  part += ".new";
  RemoveWithSidecars(part);
  sqlite3* db = nullptr;
  const bool made =
      sqlite3_open_v2(part.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
          SQLITE_OK &&
      sqlite3_exec(db, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
  // The error text belongs to the connection, so it is copied before the close.
  std::string why = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close_v2(db);
  bool kept = made && SyncPath(part, O_RDONLY);
  if (made && !kept) why = "cannot sync it";
  if (kept) {
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) why = ec.message();
    kept = !ec;
  }
  if (!kept) {
    RemoveWithSidecars(part);
    throw std::runtime_error(why);
  }
  // This sync makes the rename itself durable; its result is not checked, as the finished file is
  // already in place.
  SyncPath(path.has_parent_path() ? path.parent_path() : fs::path("."), O_RDONLY | O_DIRECTORY);
}

}  // namespace kp
