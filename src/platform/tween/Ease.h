#pragma once

namespace kp {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InBack, OutBack, InOutBack,
};

// The ease a tween gets when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// The back easings' usual overshoot.
inline constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in 0..1; every ease maps 0 to 0 and 1 to 1 exactly. overshoot only
// matters to the back easings.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace kp
