/*
 * Paints smooth-edged shapes and masks into an RGBA byte buffer with straight, not premultiplied,
 * alpha. The distance functions say how far a pixel centre is from an outline, Fill turns that
 * into coverage, and Blend, where both Fill and BlendMask end, clips to the canvas and mixes the
 * colour in.
 */
#include "platform/render/PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

PixelCanvas::PixelCanvas(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      bytes_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

// Unlike Blend, this does no bounds check: x and y must lie on the canvas.
Color PixelCanvas::At(int x, int y) const {
  const std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

void PixelCanvas::Blend(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float a = std::clamp(c.a * coverage, 0.f, 1.f);
  if (a <= 0.f) return;
  std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  const float da = p[3] / 255.f;
  const float outA = a + da * (1.f - a);
  auto mix = [&](std::uint8_t dst, float src) {
    // Source over destination, divided by the result's alpha to stay unpremultiplied. Black at
    // half alpha over opaque white gives outA 1 and a channel of 0.5, stored as 128. The early
    // return on zero alpha keeps outA above 0.
    return ToByte((src * a + dst / 255.f * da * (1.f - a)) / outA);
  };
  p[0] = mix(p[0], c.r);
  p[1] = mix(p[1], c.g);
  p[2] = mix(p[2], c.b);
  p[3] = ToByte(outA);
}

void PixelCanvas::Fill(const Distance& shape, const Paint& paint) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const float px = x + 0.5f;
      const float py = y + 0.5f;
      // The edge is one pixel wide: distance 0 gives half coverage, 0.5 outside none, 0.5 inside
      // full.
      const float coverage = std::clamp(0.5f - shape(px, py), 0.f, 1.f);
      if (coverage > 0.f) Blend(x, y, paint(px, py), coverage);
    }
}

void PixelCanvas::Fill(const Distance& shape, Color color) {
  Fill(shape, [color](float, float) { return color; });
}

void PixelCanvas::BlendMask(const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch,
                            int x, int y, Color color) {
  for (int my = 0; my < maskHeight; ++my)
    for (int mx = 0; mx < maskWidth; ++mx) {
      const std::uint8_t m = mask[my * pitch + mx];
      if (m) Blend(x + mx, y + my, color, m / 255.f);
    }
}

float RoundedRectDistance(float x, float y, float cx, float cy, float halfW, float halfH,
                          float radius) {
  radius = std::min({radius, halfW, halfH});
  const float qx = std::fabs(x - cx) - (halfW - radius);
  const float qy = std::fabs(y - cy) - (halfH - radius);
  const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  // Within the inner box hypot is 0 and the larger of qx and qy counts. For half sizes 10 and 5
  // and radius 2, a point 13 right of the centre has qx 5 and qy -3, so the distance is 5 - 2 = 3.
  return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
  // An empty ellipse reports 1, far enough outside for Fill to leave every pixel alone.
  if (rx <= 0.f || ry <= 0.f) return 1.f;
  const float nx = (x - cx) / rx;
  const float ny = (y - cy) / ry;
  const float k = std::sqrt(nx * nx + ny * ny);
  // First-order distance: exact on the axes, close enough elsewhere for an edge of one pixel.
  const float gx = nx / rx;
  const float gy = ny / ry;
  const float g = std::sqrt(gx * gx + gy * gy);
  return g > 0.f ? (k - 1.f) * k / g : -std::min(rx, ry);
}

float CircleDistance(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}

float StarDistance(float x, float y, float cx, float cy, float outer, float inner, int points) {
  const float dx = x - cx;
  const float dy = y - cy;
  const float r = std::hypot(dx, dy);
  const float sector = 3.14159265f / points;
  float a = std::atan2(dx, -dy);
  // Folds the angle into half a spike, measured from straight up. With 5 points, sector is 36
  // degrees: 50 becomes 72 - 50 = 22, so the edge lies 22/36 of the way from the outer to the
  // inner radius.
  a = std::fmod(std::fabs(a), 2 * sector);
  if (a > sector) a = 2 * sector - a;
  const float edge = inner + (outer - inner) * (1.f - a / sector);
  return r - edge;
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float vx = bx - ax;
  const float vy = by - ay;
  const float len2 = vx * vx + vy * vy;
  // Clamping t rounds the ends of the band; a segment of no length becomes a disc.
  const float t = len2 > 0.f ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.f, 1.f) : 0.f;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) - halfWidth;
}

}  // namespace kp
