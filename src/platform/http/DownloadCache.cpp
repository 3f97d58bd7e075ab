/*
 * Stores downloads as "<key>.<version>.bin", where the key is the SHA-256 of the address in hex.
 * There is no index: the file names are the record, and CachedVersion and Store scan the folder
 * and read versions back with VersionOf. Fetch ties it together, answering from Load on a hit and
 * otherwise downloading and calling Store before the caller hears of success.
 */
#include "platform/http/DownloadCache.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace kp {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".bin";

// Reads the version from a file name, or nothing when the file belongs to another key or is not a
// finished file. For key "ab", "ab.12.bin" gives 12, while "ab.12.bin.partial" fails the suffix
// test. The length test comes first so that name[key.size()] is in range.
std::optional<std::uint32_t> VersionOf(std::string_view name, std::string_view key) {
  // "<key>.<version>.bin"
  if (name.size() <= key.size() + 1 + kSuffix.size() || name.substr(0, key.size()) != key ||
      name[key.size()] != '.' || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const auto digits = name.substr(key.size() + 1, name.size() - key.size() - 1 - kSuffix.size());
  // UINT32_MAX has 10 digits, so longer numbers cannot fit; the limit also keeps the 64-bit sum
  // from overflowing before the range check.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t version = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    version = version * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (version > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(version);
}

}  // namespace

// Throws when the folder cannot be made. The body needs this->folder because the parameter of the
// same name has been moved from.
DownloadCache::DownloadCache(fs::path folder) : folder(std::move(folder)) {
  fs::create_directories(this->folder);
}

std::string DownloadCache::KeyOf(const std::string& url) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr)) {
    throw std::runtime_error("cannot hash a download address");
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  // Two hex digits per byte, high half first: 0xA3 becomes "a3". The 32-byte digest makes a
  // 64-character key.
  for (unsigned int i = 0; i < length; ++i) {
    key += hex[digest[i] >> 4];
    key += hex[digest[i] & 0xF];
  }
  return key;
}

fs::path DownloadCache::FileOf(const std::string& url, std::uint32_t version) const {
  return folder / (KeyOf(url) + "." + std::to_string(version) + std::string(kSuffix));
}

// The error_code overload makes a file system error count as not cached instead of throwing.
bool DownloadCache::Has(const std::string& url, std::uint32_t version) const {
  std::error_code ec;
  return fs::is_regular_file(FileOf(url, version), ec);
}

// An empty stored file gives an empty string, which is distinct from the nullopt of a file that
// cannot be opened.
std::optional<std::string> DownloadCache::Load(const std::string& url,
                                               std::uint32_t version) const {
  std::ifstream in(FileOf(url, version), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

// More than one version can be present if an old file could not be removed, so the highest is
// taken. A folder that cannot be opened gives nullopt.
std::optional<std::uint32_t> DownloadCache::CachedVersion(const std::string& url) const {
  const auto key = KeyOf(url);
  std::optional<std::uint32_t> newest;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto version = VersionOf(entry.path().filename().string(), key);
    if (version && (!newest || *version > *newest)) newest = version;
  }
  return newest;
}

// Throws when the file cannot be written or renamed. Other versions are deleted after the new file
// is in place, so a failed write leaves the earlier one usable.
void DownloadCache::Store(const std::string& url, std::uint32_t version, const std::string& bytes) {
  const auto key = KeyOf(url);
  const auto target = FileOf(url, version);
  auto partial = target;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out now, so that a full disk shows in the check below. The
    // block then closes the stream before the rename.
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw std::runtime_error("cannot write the download cache file " + partial.string());
    }
  }
  fs::rename(partial, target);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto other = VersionOf(entry.path().filename().string(), key);
    // Higher versions go too: storing 3 removes a kept 5. A file that cannot be removed does not
    // fail the store.
    if (other && *other != version) fs::remove(entry.path(), ec);
  }
}

void DownloadCache::Remove(const std::string& url, std::uint32_t version) {
  std::error_code ignored;
  fs::remove(FileOf(url, version), ignored);
}

HttpRequestId DownloadCache::Fetch(Http& http, const std::string& url, std::uint32_t version,
                                   HttpProgress progress, HttpCallback done) {
  // Load decides, not Has, so a file that exists but cannot be opened is downloaded again.
  if (auto bytes = Load(url, version)) {
    return http.Deliver({true, 200, std::move(*bytes), {}, {}},
                        [progress = std::move(progress), done = std::move(done)](const HttpResult& r) {
                          if (progress) progress(1.0);
                          if (done) done(r);
                        });
  }
  return http.GetBytes(url, std::move(progress),
                       [this, url, version, done = std::move(done)](const HttpResult& answer) {
                         // The answer is const, so it is copied to let a failed store turn it into
                         // a failure with the reason. A failed download is passed on as it came
                         // and nothing is stored.
                         HttpResult result = answer;
                         if (result.ok) {
                           // Catching here means done still gets its answer when Store throws.
                           try {
                             Store(url, version, result.body);
                           } catch (const std::exception& e) {
                             result.ok = false;
                             result.reason = e.what();
                           }
                         }
                         if (done) done(result);
                       });
}

}  // namespace kp
