#pragma once
// An asset bundle: a tar archive (gzip-compressed as the server writes it; libarchive reads only
// those two layers) holding "manifest.json" and the pictures it names, each as NAME + ".png"
// (PNG or JPEG bytes, as the picture cache keeps them):
//
//   {"main": "emoji_3", "pictures": ["emoji_3", ...]}
//
// `main` names the bundle's main object, one of its pictures. The bundle comes from a server,
// so it is read as hostile: only regular files named "manifest.json" or a plain name (letters,
// digits, '_', '-') + ".png", nothing the manifest does not name, no links, folders, paths or
// repeated names; the entry count and the bytes of every entry are capped while the
// archive is read, so a small download cannot unpack into a huge one; a picture that is not PNG
// or JPEG or larger than kMaxPictureSide on a side is refused from its header, before anything
// decodes it. Nothing of it is ever written as a file of its own: the archive stays in the
// download cache as it came, and the pictures live in memory.

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Picture.h"

namespace kp {

// Why a bundle cannot be opened.
class BundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BundleLimits {
  std::size_t maxArchiveBytes = 16u << 20;
  std::size_t maxEntries = 256;
  std::size_t maxEntryBytes = 2u << 20;
  std::size_t maxTotalBytes = 16u << 20;  // unpacked, all entries together
  int maxPictureSide = kMaxPictureSide;
};

class AssetBundle {
 public:
  static constexpr std::string_view kManifest = "manifest.json";
  static constexpr std::string_view kPictureEnding = ".png";

  // Throws BundleError for anything listed above.
  static std::shared_ptr<const AssetBundle> Open(std::string_view archive,
                                                 const BundleLimits& limits = {});

  // A plain name (IsPlainName): the only names a bundle, an entry or a picture may have.
  static bool IsSafeName(std::string_view name);

  const std::string& MainName() const { return main_; }
  // Null for a name the bundle does not hold.
  std::shared_ptr<const Picture> Find(std::string_view name) const;
  std::shared_ptr<const Picture> Main() const { return Find(main_); }
  std::vector<std::string> Names() const;

 private:
  std::string main_;
  std::map<std::string, std::shared_ptr<const Picture>, std::less<>> pictures_;
};

}  // namespace kp
