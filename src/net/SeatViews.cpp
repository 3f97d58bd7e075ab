/*
 * Changes view elements through pointers that may be null, in which case the call does nothing.
 */
#include "net/SeatViews.h"

#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp {

void SetShown(ViewElement* element, bool shown) {
  if (element) element->SetActive(shown);
}

void SetShown(Button* button, bool shown) {
  // Hides the whole element that carries the button, where SetInteractable leaves it in view.
  if (button) button->Owner().SetActive(shown);
}

void SetText(Label* label, std::string_view text) {
  if (label) label->text = text;
}

void SetScale(ViewElement* element, float scale) {
  if (element) element->SetLocalScale(scale);
}

// Button and trigger are checked apart, so either one may be missing and the other still changes.
void SetUsable(Button* button, CanvasGroup* trigger, bool usable) {
  SetInteractable(button, usable);
  if (trigger) {
    trigger->interactable = usable;
    trigger->blocksRaycasts = usable;
  }
}

void SetInteractable(Button* button, bool interactable) {
  if (button) button->interactable = interactable;
}

}  // namespace kp
