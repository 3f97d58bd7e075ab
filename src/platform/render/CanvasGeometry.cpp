/*
 * Works out an element's four corners on the canvas and tests points against them. WorldQuad
 * shrinks the local rect about its pivot by FlipFactor, then sends each corner through
 * LocalToWorld; Contains rebuilds that quad on every call, so hits follow the same flip narrowing.
 */
#include "platform/render/CanvasGeometry.h"

#include <cmath>

#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

float CosDegrees(float degrees) { return std::cos(degrees * 3.14159265f / 180.f); }

}  // namespace

Vec2 FlipFactor(const ViewElement& element) {
  const Vec3 e = element.LocalEulerAngles();
  return {std::fabs(CosDegrees(e.y)), std::fabs(CosDegrees(e.x))};
}

bool ShowsCardBack(float eulerY) {
  // fmod keeps the sign of its input, so negative turns are shifted into 0..360: -100 becomes 260,
  // a front, and -60 becomes 300, a back.
  float a = std::fmod(eulerY, 360.f);
  if (a < 0.f) a += 360.f;
  return a < 90.f || a > 270.f;
}

Quad WorldQuad(const ViewElement& element) {
  const Vec2 size = element.Size();
  const Vec2 pivot = element.Pivot();
  const Vec2 flip = FlipFactor(element);
  const float left = -pivot.x * size.x * flip.x;
  const float right = (1.f - pivot.x) * size.x * flip.x;
  const float bottom = -pivot.y * size.y * flip.y;
  const float top = (1.f - pivot.y) * size.y * flip.y;
  return {element.LocalToWorld({left, bottom}).xy(), element.LocalToWorld({right, bottom}).xy(),
          element.LocalToWorld({right, top}).xy(), element.LocalToWorld({left, top}).xy()};
}

bool Contains(const ViewElement& element, Vec2 canvasPoint) {
  // Same side of all four edges, whichever way the corners wind (a negative scale mirrors).
  const Quad q = WorldQuad(element);
  int positive = 0;
  int negative = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 a = q[i];
    const Vec2 b = q[(i + 1) % 4];
    // Zero means the point lies on the edge's line and counts for neither side, so border points
    // are inside.
    const float cross = (b.x - a.x) * (canvasPoint.y - a.y) - (b.y - a.y) * (canvasPoint.x - a.x);
    if (cross > 0.f) ++positive;
    if (cross < 0.f) ++negative;
  }
  // A rect of no area (scale 0) holds nothing.
  return (positive == 0 || negative == 0) && positive + negative > 0;
}

}  // namespace kp
