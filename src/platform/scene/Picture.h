#pragma once

#include <cstdint>
#include <string>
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

}  // namespace kp
