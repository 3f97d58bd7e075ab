/*
 * Answers picture requests from a folder on disk. Answer resolves the request path to a real file
 * inside the folder and reads it whole; when there is none, it asks the maker under a lock and
 * sends the bytes it returns, or 404. Paths given to Resolve and Made must start with kPrefix,
 * which Handles checks.
 */
#include "server/transport/StaticFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kp::server {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Fails for a file that did not open; an empty file still gives an empty string.
  if (!in) return std::nullopt;
  return bytes.str();
}

}  // namespace

// The folder is stored in canonical form because Resolve compares it with canonical paths;
// weakly_canonical also accepts a folder that does not exist yet.
StaticFiles::StaticFiles(fs::path folder, MakeMissing makeMissing)
    : folder_(fs::weakly_canonical(folder)), makeMissing_(std::move(makeMissing)) {}

bool StaticFiles::Handles(const HttpRequest& request) const {
  return request.Path().starts_with(kPrefix);
}

std::optional<fs::path> StaticFiles::Resolve(std::string_view path) const {
  // Decoded before the checks, so that "%2e%2e" is seen as "..".
  auto relative = PercentDecode(path.substr(kPrefix.size()), false);
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  fs::path rel(relative);
  if (rel.is_absolute()) return std::nullopt;
  for (auto& part : rel)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  auto full = fs::canonical(folder_ / rel, ec);  // follows links: a link out is refused below
  if (ec || !fs::is_regular_file(full, ec)) return std::nullopt;
  // Compares whole path components, not characters: with folder "/srv/pics", the file
  // "/srv/pics-old/a.png" differs at "pics-old" and is refused.
  auto [end, _] = std::mismatch(folder_.begin(), folder_.end(), full.begin(), full.end());
  if (end != folder_.end()) return std::nullopt;
  return full;
}

// Only a plain relative name reaches the maker; it knows a few fixed names and nothing else.
std::optional<std::string> StaticFiles::Made(std::string_view path) const {
  if (!makeMissing_) return std::nullopt;
  const auto relative = PercentDecode(path.substr(kPrefix.size()), false);
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path rel(relative);
  if (rel.is_absolute()) return std::nullopt;
  for (auto& part : rel)
    if (part == ".." || part == ".") return std::nullopt;
  // One lock serves all names and stays held while the maker runs, so a slow one delays other
  // missing pictures, and a maker that came back here for a missing picture would deadlock.
  std::lock_guard lock(making_);
  if (auto file = Resolve(path)) {  // made by the request that held the lock before
    if (auto bytes = ReadWhole(*file)) return bytes;
  }
  return makeMissing_(relative);
}

HttpReply StaticFiles::Reply(const HttpRequest& request, const fs::path& name, std::string bytes) {
  auto ext = name.extension();
  std::string type = ext == ".png" ? "image/png"
                     : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg"
                                                       : "application/octet-stream";
  return {200, type, request.method == "HEAD" ? std::string() : std::move(bytes)};
}

HttpReply StaticFiles::Answer(const HttpRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") return {405, "text/plain", "method"};
  auto file = Resolve(request.Path());
  if (!file) {
    if (auto made = Made(request.Path()))
      return Reply(request, fs::path(request.Path()).filename(), std::move(*made));
    return {404, "text/plain", "not found"};
  }
  auto bytes = ReadWhole(*file);
  // The file can disappear between Resolve and the read.
  if (!bytes) return {404, "text/plain", "not found"};
  return Reply(request, *file, std::move(*bytes));
}

}  // namespace kp::server
