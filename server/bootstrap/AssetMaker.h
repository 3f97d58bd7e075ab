#pragma once
// Fills the picture folder on first run: small procedural PNG pictures (libpng) and the emoji
// and gift bundles. Files that exist are left as they are, so a developer may drop real
// pictures in.
//
// Pictures (velden-images/):
//   profile_image_0.png .. profile_image_23.png   the stock profile pictures, 96 x 96
//   promotional.png                               the promotional picture, 320 x 120
//
// Bundles (velden-images/Android/): emoji_0 .. emoji_11 (the emojis; the "local" gift's
// `itemNumber` names one) and "gifts" (the gift items). A bundle is a file of our own format,
// all integers little-endian:
//   magic   4 bytes  "KPB1"
//   count   u32      number of assets, at least 1; the first asset is the bundle's main asset
//   count times:
//     nameLength u16, name (UTF-8, nameLength bytes), dataLength u32, data (a PNG picture)
// A reader rejects a file whose lengths run past its end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kp::server {

struct BundleAsset {
  std::string name;
  std::string data;
};

class AssetMaker {
 public:
  static constexpr int kProfilePictures = 24;
  static constexpr int kEmojis = 12;

  static void FillPictureFolder(const std::filesystem::path& folder);

  // RGBA pixels, row after row, to PNG bytes.
  static std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
  static std::string EncodeBundle(const std::vector<BundleAsset>& assets);
  static std::vector<BundleAsset> DecodeBundle(std::string_view bytes);  // throws if malformed

  static std::string ProfilePicture(int index);
};

}  // namespace kp::server
