/*
 * Shapes a tween's linear progress into eased progress. Evaluate pins both ends first, so the
 * curves see only t strictly between 0 and 1, and each Out curve is its In curve mirrored about
 * the middle.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace kp {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Pow(float v, int n) {
  float r = 1.f;
  while (n-- > 0) r *= v;
  return r;
}

// The halves meet at 0.5: with n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
// 0.25 / 2 = 0.875.
float InOut(float t, int n) {
  return t < 0.5f ? Pow(2.f, n - 1) * Pow(t, n) : 1.f - Pow(-2.f * t + 2.f, n) / 2.f;
}

}  // namespace

float Evaluate(Ease ease, float t, float s) {
  // The curves are not exact at their ends in floating point: the ends are pinned.
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - Pow(1.f - t, 2);
    case Ease::InOutQuad: return InOut(t, 2);
    case Ease::InCubic: return Pow(t, 3);
    case Ease::OutCubic: return 1.f - Pow(1.f - t, 3);
    case Ease::InOutCubic: return InOut(t, 3);
    case Ease::InQuint: return Pow(t, 5);
    case Ease::OutQuint: return 1.f - Pow(1.f - t, 5);
    case Ease::InOutQuint: return InOut(t, 5);
    case Ease::InSine: return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine: return std::sin(t * kPi / 2.f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) / 2.f;
    // Dips below 0 before it rises, so callers must accept progress outside 0..1.
    case Ease::InBack: return (s + 1.f) * t * t * t - s * t * t;
    case Ease::OutBack: {
      const float u = t - 1.f;
      return 1.f + (s + 1.f) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      const float c = s * 1.525f;
      if (t < 0.5f) return (Pow(2.f * t, 2) * ((c + 1.f) * 2.f * t - c)) / 2.f;
      const float u = 2.f * t - 2.f;
      return (u * u * ((c + 1.f) * u + c) + 2.f) / 2.f;
    }
  }
  return t;
}

}  // namespace kp
