#pragma once
// A PNG read back for checking what the window showed: RGB pixels, rows from the top.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kp::gui {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

class Picture {
 public:
  // Throws std::runtime_error when the file is not a PNG libpng can read.
  static Picture Load(const std::filesystem::path& file);

  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  // How many different colours the picture holds.
  std::size_t DistinctColours() const;
  // The share (0..1) of pixels within `tolerance` of `colour` on every channel.
  double ShareNear(Rgb colour, int tolerance) const;
};

}  // namespace kp::gui
