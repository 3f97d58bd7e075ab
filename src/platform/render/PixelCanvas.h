#pragma once
// A small RGBA picture drawn in code: the procedural sprites are painted here, then handed to
// the renderer as a texture. Shapes are filled by signed distance, so their edges come out
// smooth at any size. A plain value; nothing of SDL.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Color.h"

namespace kp {

class PixelCanvas {
 public:
  PixelCanvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes R, G, B, A per pixel, rows from the top.
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t>& MutableBytes() { return bytes_; }
  Color At(int x, int y) const;

  // Blends `color` over the pixel with the given coverage (0..1).
  void Blend(int x, int y, Color color, float coverage = 1.f);

  // Signed distance of a pixel centre to the shape (negative inside), and the colour there.
  using Distance = std::function<float(float x, float y)>;
  using Paint = std::function<Color(float x, float y)>;
  void Fill(const Distance& shape, const Paint& paint);
  void Fill(const Distance& shape, Color color);

  // Blends a coverage mask (one byte a pixel, rows of maskWidth) with its top left at (x, y).
  void BlendMask(const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y,
                 Color color);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bytes_;
};

// Signed distances of the shapes the sprites are made of (pixel units).
float RoundedRectDistance(float x, float y, float cx, float cy, float halfW, float halfH,
                          float radius);
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float CircleDistance(float x, float y, float cx, float cy, float r);
// A star of `points` points between the inner and outer radius.
float StarDistance(float x, float y, float cx, float cy, float outer, float inner, int points);
// A band of the given width along a segment.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth);

}  // namespace kp
