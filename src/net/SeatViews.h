#pragma once
// Small null-safe steps on the view elements the scene builder linked: a handler never fails
// because a scene left an optional element out.

#include <string_view>

namespace kp {

class Button;
class CanvasGroup;
class Label;
class ViewElement;

void SetShown(ViewElement* element, bool shown);
void SetShown(Button* button, bool shown);
void SetText(Label* label, std::string_view text);
void SetScale(ViewElement* element, float scale);
// A button that can be pressed: interactable, and its input trigger letting input through.
void SetUsable(Button* button, CanvasGroup* trigger, bool usable);
void SetInteractable(Button* button, bool interactable);

}  // namespace kp
