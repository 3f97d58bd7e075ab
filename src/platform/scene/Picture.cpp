/*
 * Checks downloaded bytes and names before other code uses them. PictureRefusal gets the
 * dimensions from PictureSize, which walks the headers with BigEndian, and turns a missing, zero
 * or too large size into a message. No pixel is decoded, so damage after the header goes
 * unnoticed. IsPlainName stands apart, and no state is kept.
 */
#include "platform/scene/Picture.h"

#include <optional>
#include <utility>

namespace kp {
namespace {

using namespace std::string_view_literals;

// Has no bounds check: callers make sure that at + count stays within bytes.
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
    // C4, C8 and CC lie in the frame header range but carry no dimensions.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    // JPEG stores height before width, hence the swapped offsets.
    if (frame) return std::pair{BigEndian(bytes, at + 7, 2), BigEndian(bytes, at + 5, 2)};
    // The length counts its own two bytes but not the marker's: 16 at offset 2 leads to 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // Dots and slashes fail, so a name cannot step into another folder.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string PictureRefusal(std::string_view bytes, int maxSide) {
  const auto size = PictureSize(bytes);
  if (!size) return "not a PNG or JPEG picture";
  if (size->first == 0 || size->second == 0) return "a picture without pixels";
  // Compared unsigned, so a huge PNG side cannot turn negative and pass.
  const auto limit = static_cast<std::uint32_t>(maxSide);
  if (size->first > limit || size->second > limit)
    return "a picture of " + std::to_string(size->first) + " x " + std::to_string(size->second) +
           " pixels, more than " + std::to_string(maxSide) + " on a side";
  return "";
}

}  // namespace kp
