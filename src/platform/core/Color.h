/*
 * Constexpr RGBA value type with a blend that treats alpha like any other channel.
 */
#pragma once

#include "platform/core/Vec.h"

namespace kp {

// Linear RGBA, each channel 0..1.
struct Color {
  float r = 1.f;
  float g = 1.f;
  float b = 1.f;
  float a = 1.f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
  // From 0..255 channels, as colours are written in scene settings.
  static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
    // The float divisor avoids integer division: 51 gives 0.2, not 0. Inputs outside 0..255 are
    // not clamped.
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
};

// Colour and alpha blend independently, so fading to Clear() also darkens towards black; fade to
// WithAlpha(0) to keep the colour.
constexpr Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace kp
