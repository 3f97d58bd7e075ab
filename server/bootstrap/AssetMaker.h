#pragma once
// The pictures of the picture folder: small procedural PNG pictures (libpng) and the emoji and
// gift bundles, each made the first time it is asked for and then kept in the folder, so that a
// fresh data folder starts as fast as an old one. Files that exist are served as they are, so a
// developer may drop real pictures in.
//
// Pictures (velden-images/):
//   profile_image_0.png .. profile_image_23.png   the stock profile pictures, 96 x 96
//   promotional.png                               the promotional picture, 320 x 120
//
// Bundles (velden-images/Android/): emoji_0 .. emoji_11 and "gifts", made by BundleMaker.
// A kept bundle of the format this server wrote before (beginning "KPB1") is dropped when the
// folder is prepared, so that it is made again in the archive format clients read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp::server {

class AssetMaker {
 public:
  static constexpr int kProfilePictures = 24;

  // Creates the folder and its "Android" subfolder; the pictures come later, one by one.
  static void PreparePictureFolder(const std::filesystem::path& folder);
  // The bytes of the made picture at `relative` ("profile_image_3.png", "Android/gifts"), also
  // written below `folder` for the next time; empty for a name this maker does not make.
  static std::optional<std::string> MakeMissing(const std::filesystem::path& folder,
                                                std::string_view relative);
  // The bytes of the picture at `relative`, made in memory; empty for an unknown name.
  static std::optional<std::string> Make(std::string_view relative);

  // RGBA pixels, row after row, to PNG bytes.
  static std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

  static std::string ProfilePicture(int index);
};

}  // namespace kp::server
