#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

// A tappable element. The renderer's input layer and tests call Click().
class Button : public CloneableComponent<Button> {
 public:
  bool interactable = true;
  // The key that presses it, as InputRouter::Key names keys ("p", "+", "space"); empty: none.
  std::string shortcut;
  Event<> onClick;

  // Runs the listeners when the button can be used (interactable, shown, no canvas group above
  // it blocks input); returns whether it did.
  bool Click();
  bool CanClick() const;
};

}  // namespace kp
