#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// A picture that is not one of the build's named sprites: downloaded or cached bytes as they came
// (PNG or JPEG). Decoding is the renderer's business.
struct Picture {
  std::string name;
  std::vector<std::uint8_t> bytes;
  int width = 0;   // 0 when not known before decoding
  int height = 0;
};

// Larger pictures are refused before anything decodes them.
inline constexpr int kMaxPictureSide = 4096;

// Why bytes cannot be shown as a picture (not PNG or JPEG, no pixels, or more than `maxSide`
// pixels on a side, read from the header alone), or empty when they can.
std::string PictureRefusal(std::string_view bytes, int maxSide = kMaxPictureSide);

// Letters, digits, '_' and '-', at most 64 of them: the only names from a server (picture keys,
// bundles and what they hold) that may become part of a file or address name.
bool IsPlainName(std::string_view name);

}  // namespace kp
