#include "backend/PictureCache.h"

#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/store/SettingsStore.h"

namespace kp {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kMaxKeyLength = 64;

std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Width and height from a PNG's first chunk, or from a JPEG's first frame header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PictureSize(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"sv)) {
    if (bytes.size() < 24) return std::nullopt;
    return std::pair{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
  }
  if (!bytes.starts_with("\xFF\xD8"sv)) return std::nullopt;
  for (std::size_t at = 2; at + 9 < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
    const std::uint32_t length = BigEndian(bytes, at + 2, 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) return std::pair{BigEndian(bytes, at + 7, 2), BigEndian(bytes, at + 5, 2)};
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

PictureCache::PictureCache(std::filesystem::path folder, SettingsStore& settings)
    : folder_(std::move(folder)), settings_(settings) {}

bool PictureCache::IsSafeKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path PictureCache::Path(std::string_view key) const {
  if (!IsSafeKey(key)) return {};
  return folder_ / (std::string(key) + ".png");
}

bool PictureCache::Has(std::string_view key) const {
  const std::filesystem::path path = Path(key);
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::optional<std::string> PictureCache::StoredAddress(std::string_view key) const {
  if (!settings_.HasKey(key)) return std::nullopt;
  return settings_.GetString(key);
}

std::string PictureCache::Refusal(std::string_view bytes) {
  const auto size = PictureSize(bytes);
  if (!size) return "not a PNG or JPEG picture";
  if (size->first == 0 || size->second == 0) return "a picture without pixels";
  if (size->first > kMaxSide || size->second > kMaxSide)
    return "a picture of " + std::to_string(size->first) + " x " + std::to_string(size->second) +
           " pixels, more than " + std::to_string(kMaxSide) + " on a side";
  return "";
}

std::string PictureCache::Write(std::string_view key, std::string_view bytes,
                                std::string_view address) {
  const std::filesystem::path path = Path(key);
  if (path.empty()) return "the key \"" + std::string(key) + "\" cannot name a file";
  if (std::string refusal = Refusal(bytes); !refusal.empty()) return refusal;
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return "cannot write " + temporary.string();
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return "cannot write " + path.string() + ": " + error.message();
  settings_.SetString(key, address);
  return "";
}

}  // namespace kp
