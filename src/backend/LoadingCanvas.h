#pragma once
// The loading overlay: a panel with a tip (`loadingGO`) and one without (`loadingGOWithoutTip`).
// Showing it means LoadingState(true, false), hiding it LoadingState(false, false). The panels
// are made under the element handed in, which owns them; the global state owns this object and
// it must not outlive that element. Hidden when it is made.

#include <cstddef>

#include "platform/scene/Component.h"
#include "platform/scene/ElementRef.h"

namespace kp {

class ViewElement;
class Label;

class LoadingCanvas {
 public:
  explicit LoadingCanvas(ViewElement& parent);

  void LoadingState(bool isActive, bool tip);
  bool IsShown() const;

  ElementRef loadingGO;
  ElementRef loadingGOWithoutTip;
};

// The "Loading" text of a panel: every 0.2 s, from the moment it is shown, the next of
// "Loading", "Loading.", "Loading..", "Loading...", "Loading"; it stops while hidden and goes
// on from where it was when shown again. Add it to an element that has a Label.
class LoadingText : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowNext();
  std::size_t step_ = 0;
};

}  // namespace kp
