/*
 * Paints the picture folder's files on demand and keeps them for later requests. MakeMissing hands
 * a name to Make, which matches it against the known names and either paints pixels and encodes
 * them as PNG or asks BundleMaker for a bundle. Nothing is held in memory: the bytes follow from
 * the name, and the folder is the cache. PreparePictureFolder comes first, since MakeMissing
 * stores a file just where its parent folder exists.
 */
#include "server/bootstrap/AssetMaker.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "server/bootstrap/BundleMaker.h"
#include "server/bootstrap/DataFolder.h"

namespace kp::server {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// Evenly spread hues, so that neighbouring pictures look different.
Rgb Hue(double h) {
  // Each channel is a ramp along the colour wheel, which c clamps to 0..1 and maps to 20..240. For
  // h = 0 the ramps give 2, 0 and -2, hence the red (240, 20, 20); fmod lets h run past 1.
  double r = std::fabs(std::fmod(h * 6, 6) - 3) - 1, g = 2 - std::fabs(std::fmod(h * 6, 6) - 2),
         b = 2 - std::fabs(std::fmod(h * 6, 6) - 4);
  auto c = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 220 + 20); };
  return {c(r), c(g), c(b)};
}

// A face-like disc on a tinted ground; `seed` picks the colours and the pattern.
std::vector<std::uint8_t> Picture(int w, int h, int seed) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w * h * 4));
  // Adding 0.5 puts the disc's hue opposite the ground's on the wheel.
  Rgb ground = Hue(seed * 0.618034), disc = Hue(seed * 0.618034 + 0.5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both axes run from -1 to 1, so the disc becomes an ellipse in the 320 x 120 picture.
      double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      bool inDisc = dx * dx + dy * dy < 0.55;
      bool stripe = ((x + y * (seed % 3 + 1)) / 8 + seed) % 2 == 0;
      Rgb c = inDisc ? disc : ground;
      double shade = stripe && !inDisc ? 0.85 : 1.0;
      auto* p = &px[static_cast<size_t>((y * w + x) * 4)];
      p[0] = static_cast<std::uint8_t>(c.r * shade);
      p[1] = static_cast<std::uint8_t>(c.g * shade);
      p[2] = static_cast<std::uint8_t>(c.b * shade);
      p[3] = 255;
    }
  return px;
}

// The number of a name made of `prefix`, a number below `count` and `suffix`.
std::optional<int> Numbered(std::string_view name, std::string_view prefix, std::string_view suffix,
                            int count) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Two digits at most keep n below 100, and refusing a leading zero gives each picture one name:
  // "7" passes, "07" does not.
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
    return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n < count ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

std::string AssetMaker::EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != static_cast<size_t>(width * height * 4))
    throw std::invalid_argument("EncodePng: pixel count");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // The first call, without a buffer, works out the size; the second writes the bytes and sets
  // size to what it used.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(std::string("png: ") + image.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(std::string("png: ") + image.message);
  out.resize(size);
  return out;
}

std::string AssetMaker::ProfilePicture(int index) {
  return EncodePng(96, 96, Picture(96, 96, index));
}

void AssetMaker::PreparePictureFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Android");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Android", ec)) {
    // is_regular_file follows links, so links are ruled out separately. A file under four bytes
    // cannot match, as magic starts zeroed.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    char magic[4] = {};
    std::ifstream(entry.path(), std::ios::binary).read(magic, sizeof magic);
    if (std::string_view(magic, sizeof magic) == "KPB1") std::filesystem::remove(entry.path(), ec);
  }
}

std::optional<std::string> AssetMaker::Make(std::string_view relative) {
  if (auto i = Numbered(relative, "profile_image_", ".png", kProfilePictures))
    return ProfilePicture(*i);
  if (relative == "promotional.png") return EncodePng(320, 120, Picture(320, 120, 7));
  if (auto i = Numbered(relative, "Android/emoji_", "", BundleMaker::kEmojis))
    return BundleMaker::Emoji(*i);
  if (relative == "Android/gifts") return BundleMaker::Gifts();
  return std::nullopt;
}

std::optional<std::string> AssetMaker::MakeMissing(const std::filesystem::path& folder,
                                                   std::string_view relative) {
  auto bytes = Make(relative);
  // An unknown name ends here, before it is joined to a path.
  if (!bytes) return std::nullopt;
  // Kept only where it stays inside the folder: a link put in place of "Android" is not followed.
  const auto file = folder / relative;
  std::error_code ec;
  const auto home = std::filesystem::canonical(folder, ec);
  const auto parent = std::filesystem::canonical(file.parent_path(), ec);
  // An existing file is left untouched, and the made bytes are returned whether or not they are
  // stored, so a caller who wants a developer's own picture must read that file first.
  if (!ec && (parent == home || parent == home / "Android") &&
      !std::filesystem::exists(file, ec))
    DataFolder::WriteFile(file, *bytes, false);
  return bytes;
}

}  // namespace kp::server
