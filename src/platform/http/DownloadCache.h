#pragma once
// Downloaded files (asset bundles) kept in one folder by address and version number. A stored
// version replaces every other version of the same address. File names are derived from a hash
// of the address, so no text from a server ever becomes a path: nothing is written outside the
// folder. Files are written to a temporary name and renamed, so a crash never leaves a torn file
// that would pass as cached. Owned by the app's context; main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/http/Http.h"

namespace kp {

class DownloadCache {
 public:
  explicit DownloadCache(std::filesystem::path folder);  // made when missing

  bool Has(const std::string& url, std::uint32_t version) const;
  std::optional<std::string> Load(const std::string& url, std::uint32_t version) const;
  void Store(const std::string& url, std::uint32_t version, const std::string& bytes);
  std::optional<std::uint32_t> CachedVersion(const std::string& url) const;
  // Forgets a kept file that turned out unusable; nothing happens when there is none.
  void Remove(const std::string& url, std::uint32_t version);

  // Answers from the cache when `version` is kept (through http.Deliver, so inside the next
  // http.Pump() like a download); else downloads through `http`, stores a successful answer and then answers. `done` gets the
  // bytes in `body`; a download that cannot be stored is a failure. The returned id cancels
  // through http.Cancel. The cache must outlive the fetches it started.
  HttpRequestId Fetch(Http& http, const std::string& url, std::uint32_t version,
                      HttpProgress progress, HttpCallback done);

  const std::filesystem::path& Folder() const { return folder; }

 private:
  std::filesystem::path FileOf(const std::string& url, std::uint32_t version) const;
  std::string KeyOf(const std::string& url) const;

  std::filesystem::path folder;
};

}  // namespace kp
