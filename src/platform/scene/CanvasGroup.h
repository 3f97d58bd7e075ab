#pragma once

#include "platform/scene/Component.h"

namespace kp {

class ViewElement;

// Opacity (and input) for an element and everything below it.
class CanvasGroup : public CloneableComponent<CanvasGroup> {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;

  // Product of the alphas of the groups on the element and its parents.
  static float EffectiveAlpha(const ViewElement& element);
  // False when a group on the element or a parent is not interactable.
  static bool AllowsInput(const ViewElement& element);
};

}  // namespace kp
