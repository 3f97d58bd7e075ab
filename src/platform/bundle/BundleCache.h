#pragma once
// Asset bundles by address and version: opened from memory when this run opened them already,
// else from the download cache on the device, else downloaded into it through the Http, with
// progress. A download is kept only when its archive opens, so the cache never holds a bundle
// that was refused; a kept file that no longer opens is dropped and downloaded again.
//
// Owned by the app beside the Http, which it uses and which must outlive it; main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/bundle/AssetBundle.h"
#include "platform/http/DownloadCache.h"
#include "platform/http/Http.h"

namespace kp {

class BundleCache {
 public:
  // The bundle, or null and why not.
  using Done = std::function<void(std::shared_ptr<const AssetBundle> bundle, const std::string& error)>;

  BundleCache(Http& http, std::filesystem::path folder, BundleLimits limits = {});

  // `done` runs inside a later Pump() of the Http, never at once; the id cancels it through
  // Cancel (or the Http's Cancel).
  HttpRequestId Load(const std::string& url, std::uint32_t version, HttpProgress progress, Done done);
  void Cancel(HttpRequestId id) { http_.Cancel(id); }

  // The archive is kept on the device (it may not have been opened yet).
  bool Has(const std::string& url, std::uint32_t version) const { return files_.Has(url, version); }
  const DownloadCache& Files() const { return files_; }

 private:
  using Key = std::pair<std::string, std::uint32_t>;

  std::shared_ptr<const AssetBundle> OpenKept(const Key& key);
  HttpRequestId Download(const Key& key, HttpProgress progress, Done done);

  Http& http_;
  DownloadCache files_;
  BundleLimits limits_;
  std::map<Key, std::shared_ptr<const AssetBundle>> opened_;
};

}  // namespace kp
