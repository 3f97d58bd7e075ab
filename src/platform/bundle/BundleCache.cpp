/*
 * Looks for a bundle in memory, then on disk, then on the network. OpenKept covers the first two
 * and Download fills both, while either outcome reaches the caller through an Http callback.
 */
#include "platform/bundle/BundleCache.h"

#include <spdlog/spdlog.h>

namespace kp {

BundleCache::BundleCache(Http& http, std::filesystem::path folder, BundleLimits limits)
    : http_(http), files_(std::move(folder)), limits_(limits) {}

std::shared_ptr<const AssetBundle> BundleCache::OpenKept(const Key& key) {
  // Opened bundles stay in this map for the cache's lifetime, so a repeated Load neither reads nor
  // unpacks again.
  if (const auto found = opened_.find(key); found != opened_.end()) return found->second;
  const std::optional<std::string> bytes = files_.Load(key.first, key.second);
  if (!bytes) return nullptr;
  try {
    auto bundle = AssetBundle::Open(*bytes, limits_);
    opened_.emplace(key, bundle);
    return bundle;
  } catch (const BundleError& e) {
    spdlog::error("the kept bundle {} is dropped: {}", key.first, e.what());
    // With the file gone, Load goes on to download a fresh copy instead of failing on the same
    // bytes each run.
    files_.Remove(key.first, key.second);
    return nullptr;
  }
}

HttpRequestId BundleCache::Load(const std::string& url, std::uint32_t version,
                                HttpProgress progress, Done done) {
  const Key key{url, version};
  if (auto bundle = OpenKept(key)) {
    HttpResult cached;
    cached.ok = true;
    cached.status = 200;
    // The callback holds its own share of the bundle until it runs.
    return http_.Deliver(cached,
                         [bundle, progress = std::move(progress), done = std::move(done)](const HttpResult&) {
                           if (progress) progress(1.0);
                           if (done) done(bundle, {});
                         });
  }
  return Download(key, std::move(progress), std::move(done));
}

HttpRequestId BundleCache::Download(const Key& key, HttpProgress progress, Done done) {
  return http_.GetBytes(key.first, std::move(progress),
                        [this, key, done = std::move(done)](const HttpResult& answer) {
    std::shared_ptr<const AssetBundle> bundle;
    std::string error = answer.ok ? "" : answer.reason;
    if (answer.ok) {
      try {
        // The order matters: Open throws on a bad archive before Store can keep it.
        bundle = AssetBundle::Open(answer.body, limits_);
        files_.Store(key.first, key.second, answer.body);
        opened_.emplace(key, bundle);
      } catch (const std::exception& e) {
        // Store can throw after Open has succeeded, so the bundle is cleared and the caller gets
        // null together with the reason.
        bundle = nullptr;
        error = e.what();
      }
    }
    if (!bundle) spdlog::error("the bundle {} did not load: {}", key.first, error);
    if (done) done(bundle, error);
  });
}

}  // namespace kp
