/*
 * Decodes a PNG through libpng's simplified API into one packed RGB vector, which the two colour
 * measures then scan whole without changing it.
 */
#include "gui/Picture.h"

#include <png.h>

#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

namespace kp::gui {

static_assert(sizeof(Rgb) == 3, "libpng writes packed RGB");

Picture Picture::Load(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str()))
    throw std::runtime_error(file.string() + ": " + image.message);
  // Set between the two read calls, so libpng converts grey or palette files to RGB too.
  image.format = PNG_FORMAT_RGB;
  Picture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // The cast comes first so the product is computed in size_t, not int.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(file.string() + ": " + image.message);
  }
  return out;
}

std::size_t Picture::DistinctColours() const {
  std::unordered_set<std::uint32_t> seen;
  // One key per colour: {250, 244, 228} becomes 0xFAF4E4.
  for (const Rgb& p : pixels) seen.insert(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
  return seen.size();
}

double Picture::ShareNear(Rgb colour, int tolerance) const {
  // Avoids 0/0, which would give NaN.
  if (pixels.empty()) return 0;
  std::size_t near = 0;
  // Channels promote to int, so differences may go negative; the bounds are inclusive.
  for (const Rgb& p : pixels)
    near += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
            std::abs(p.b - colour.b) <= tolerance;
  return static_cast<double>(near) / static_cast<double>(pixels.size());
}

}  // namespace kp::gui
