#pragma once

#include <filesystem>
#include <stdexcept>

namespace kp {

// A new SQLite file is made whole under another name and renamed into place: a first start cut
// short leaves no file or a complete one, never a damaged one, and making it costs two syncs
// (the file, then its folder) instead of the several of a WAL database made in place.
class NewSqliteFile {
 public:
  // Creates `path` (which must not exist yet) holding `schema`, in WAL mode. Throws
  // std::runtime_error naming the cause; nothing is left behind then.
  static void Make(const std::filesystem::path& path, const char* schema);
};

}  // namespace kp
