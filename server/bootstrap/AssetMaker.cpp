#include "server/bootstrap/AssetMaker.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "server/bootstrap/DataFolder.h"

namespace kp::server {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// Evenly spread hues, so that neighbouring pictures look different.
Rgb Hue(double h) {
  double r = std::fabs(std::fmod(h * 6, 6) - 3) - 1, g = 2 - std::fabs(std::fmod(h * 6, 6) - 2),
         b = 2 - std::fabs(std::fmod(h * 6, 6) - 4);
  auto c = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 220 + 20); };
  return {c(r), c(g), c(b)};
}

// A face-like disc on a tinted ground; `seed` picks the colours and the pattern.
std::vector<std::uint8_t> Picture(int w, int h, int seed) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w * h * 4));
  Rgb ground = Hue(seed * 0.618034), disc = Hue(seed * 0.618034 + 0.5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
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
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
    return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n < count ? std::optional<int>(n) : std::nullopt;
}

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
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

std::string AssetMaker::EncodeBundle(const std::vector<BundleAsset>& assets) {
  std::string out = "KPB1";
  PutU32(out, static_cast<std::uint32_t>(assets.size()));
  for (auto& a : assets) {
    PutU16(out, static_cast<std::uint16_t>(a.name.size()));
    out += a.name;
    PutU32(out, static_cast<std::uint32_t>(a.data.size()));
    out += a.data;
  }
  return out;
}

std::vector<BundleAsset> AssetMaker::DecodeBundle(std::string_view bytes) {
  size_t at = 0;
  auto take = [&](size_t n) {
    if (bytes.size() - at < n) throw std::runtime_error("bundle: truncated");
    auto part = bytes.substr(at, n);
    at += n;
    return part;
  };
  auto number = [&](size_t n) {
    auto part = take(n);
    std::uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(part[i])) << (8 * i);
    return v;
  };
  if (take(4) != "KPB1") throw std::runtime_error("bundle: not a bundle");
  auto count = number(4);
  if (count == 0) throw std::runtime_error("bundle: empty");
  std::vector<BundleAsset> assets;
  for (std::uint32_t i = 0; i < count; ++i) {
    BundleAsset a;
    a.name = std::string(take(number(2)));
    a.data = std::string(take(number(4)));
    assets.push_back(std::move(a));
  }
  return assets;
}

void AssetMaker::PreparePictureFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Android");
}

std::optional<std::string> AssetMaker::Make(std::string_view relative) {
  if (auto i = Numbered(relative, "profile_image_", ".png", kProfilePictures))
    return ProfilePicture(*i);
  if (relative == "promotional.png") return EncodePng(320, 120, Picture(320, 120, 7));
  if (auto i = Numbered(relative, "Android/emoji_", "", kEmojis)) {
    return EncodeBundle(
        {{"emoji_" + std::to_string(*i), EncodePng(64, 64, Picture(64, 64, 40 + *i))}});
  }
  if (relative == "Android/gifts") {
    std::vector<BundleAsset> gifts;
    for (int i = 0; i < 8; ++i)
      gifts.push_back({"gift_" + std::to_string(i), EncodePng(64, 64, Picture(64, 64, 80 + i))});
    return EncodeBundle(gifts);
  }
  return std::nullopt;
}

std::optional<std::string> AssetMaker::MakeMissing(const std::filesystem::path& folder,
                                                   std::string_view relative) {
  auto bytes = Make(relative);
  if (!bytes) return std::nullopt;
  // Kept only where it stays inside the folder: a link put in place of "Android" is not followed.
  const auto file = folder / relative;
  std::error_code ec;
  const auto home = std::filesystem::canonical(folder, ec);
  const auto parent = std::filesystem::canonical(file.parent_path(), ec);
  if (!ec && (parent == home || parent == home / "Android") &&
      !std::filesystem::exists(file, ec))
    DataFolder::WriteFile(file, *bytes, false);
  return bytes;
}

}  // namespace kp::server
