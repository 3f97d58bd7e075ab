#pragma once

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

// A value between minValue and maxValue; onValueChanged gets the new value.
class Slider : public CloneableComponent<Slider> {
 public:
  bool interactable = true;
  bool wholeNumbers = false;
  Event<float> onValueChanged;

  float Value() const { return value_; }
  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // Clamped to the range (and rounded with wholeNumbers); notifies when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetMinValue(float v);
  void SetMaxValue(float v);
  // (value - min) / (max - min), 0 for an empty range.
  float NormalizedValue() const;

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  float value_ = 0.f;
  float min_ = 0.f;
  float max_ = 1.f;
};

}  // namespace kp
