#pragma once
// Where a view element lies on the 1280 x 720 canvas, for drawing and for hit tests. Canvas
// units have their origin at the centre with y up; screen units (the renderer's logical size)
// have it at the top left with y down.

#include <array>

#include "platform/core/Vec.h"

namespace kp {

class ViewElement;

constexpr float kCanvasWidth = 1280.f;
constexpr float kCanvasHeight = 720.f;

// Corners in canvas units: bottom left, bottom right, top right, top left of the element's
// rect, after its own and its parents' positions, scales and z rotations. A turn about x or y
// (a card flip) narrows the rect as the turn's cosine does.
using Quad = std::array<Vec2, 4>;
Quad WorldQuad(const ViewElement& element);

// Whether a canvas point lies inside the element's (turned, scaled) rect.
bool Contains(const ViewElement& element, Vec2 canvasPoint);

constexpr Vec2 CanvasToScreen(Vec2 p) { return {p.x + kCanvasWidth / 2, kCanvasHeight / 2 - p.y}; }
constexpr Vec2 ScreenToCanvas(Vec2 p) { return {p.x - kCanvasWidth / 2, kCanvasHeight / 2 - p.y}; }

// How far a flip has narrowed the rect: |cos| of the Euler x and y turns.
Vec2 FlipFactor(const ViewElement& element);

// Whether a card turned by `eulerY` degrees shows its back (within 90 degrees of 0, mod 360).
bool ShowsCardBack(float eulerY);

}  // namespace kp
