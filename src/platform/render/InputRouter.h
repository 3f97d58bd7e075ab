#pragma once
// Pointer and keyboard input for the view tree, without SDL: the window turns its events into
// these calls, tests make them directly. A press goes to the topmost shown element under the
// pointer that takes input or covers what lies below it (an image that is a raycast target);
// only a shown, usable button, toggle, slider or input field on that element or one of its
// parents gets it. A button clicks when the pointer goes up over it; a toggle flips on the
// press; a slider follows the pointer while it is down; an input field takes the keyboard
// focus until another press lands elsewhere.
//
// While a popup is open (PopupStack) presses and shortcuts reach only that popup and what is
// drawn above the scene; a press elsewhere does nothing.
//
// Owned by the window (or a test); holds only weak references into the trees it is given.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vec.h"
#include "platform/scene/ElementRef.h"

namespace kp {

class InputField;
class PopupStack;
class ViewElement;

class InputRouter {
 public:
  // The trees to route to, bottom first (the active scene, then the persistent root).
  using Roots = std::function<std::vector<ViewElement*>()>;
  // popups (may be null) makes open popups modal; it must outlive the router.
  explicit InputRouter(Roots roots, const PopupStack* popups = nullptr)
      : roots_(std::move(roots)), popups_(popups) {}

  // The element that would take a press at the canvas point, or null (nothing there, or
  // something that takes no input covers it).
  ViewElement* HitTest(Vec2 canvasPoint) const;

  void PointerDown(Vec2 canvasPoint);
  void PointerMove(Vec2 canvasPoint);
  void PointerUp(Vec2 canvasPoint);

  // Keyboard text for the focused input field (UTF-8), backspace and the enter key.
  void Text(std::string_view utf8);
  void Backspace();
  void Enter();
  void DropFocus();
  // A key pressed outside any text field, by name: presses the topmost shown, usable button or
  // toggle whose shortcut it is. Returns whether one took it.
  bool Key(std::string_view name);

  // The button held down (for its pressed look), the focused field; null when none.
  ViewElement* Pressed() const { return pressed_.Get(); }
  InputField* Focused() const;

 private:
  ViewElement* HitIn(ViewElement& element, Vec2 p) const;
  void DragSlider(Vec2 p);
  bool Admitted(const ViewElement& e) const;

  Roots roots_;
  const PopupStack* popups_;
  ElementRef pressed_;
  ElementRef dragged_;
  ElementRef focused_;
};

// Takes the last UTF-8 character off the text.
void EraseLastCharacter(std::string& text);

}  // namespace kp
