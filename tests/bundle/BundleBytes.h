#pragma once
// Small pictures and archives for the bundle tests: a PNG is its signature and header chunk
// alone, all the bundle reader looks at before anything decodes it.

#include <cstdint>
#include <string>

namespace kp::test {

inline std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR", 8);
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  png += std::string("\x08\x06\0\0\0", 5);
  return png;
}

}  // namespace kp::test
