/*
 * Turns pointer and key calls into clicks, slider values and text on the view trees. HitTest finds
 * the topmost element under a point and the control that answers for it; PointerDown then stores
 * that control as pressed, dragged or focused, or flips a toggle at once, and the later calls work
 * from those weak references. By then the element may have gone or its control become unusable, so
 * the handlers check again. Roots are fetched anew on each lookup, which lets the scene change
 * between events.
 */
#include "platform/render/InputRouter.h"

#include <algorithm>

#include "platform/render/CanvasGeometry.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/PopupStack.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

bool TakesInput(const ViewElement& e) {
  return e.GetComponent<Button>() || e.GetComponent<Toggle>() || e.GetComponent<Slider>() ||
         e.GetComponent<InputField>();
}

bool Covers(const ViewElement& e) {
  const Image* image = e.GetComponent<Image>();
  return image && image->raycastTarget && image->color.a > 0.f;
}

bool Ignores(const ViewElement& e) {
  const CanvasGroup* g = e.GetComponent<CanvasGroup>();
  return g && !g->blocksRaycasts;
}

// The element itself or the nearest parent with a control on it.
ViewElement* ControlOf(ViewElement* e) {
  // The nearest control answers even when it is disabled: HitTest then yields null rather than
  // trying a control further up.
  for (; e; e = e->Parent())
    if (TakesInput(*e)) return e;
  return nullptr;
}

bool Usable(const ViewElement& e) {
  if (!e.ActiveInHierarchy() || !CanvasGroup::AllowsInput(e)) return false;
  if (auto* b = e.GetComponent<Button>()) return b->interactable;
  if (auto* t = e.GetComponent<Toggle>()) return t->interactable;
  if (auto* s = e.GetComponent<Slider>()) return s->interactable;
  if (auto* f = e.GetComponent<InputField>()) return f->interactable;
  return false;
}

}  // namespace

ViewElement* InputRouter::HitIn(ViewElement& element, Vec2 p) const {
  if (!element.ActiveInHierarchy() || element.IsDestroyed() || Ignores(element)) return nullptr;
  const auto& children = element.Children();
  // Later children are drawn on top, so they are tried first, and all of them before the parent
  // itself. A child is reached even where it sticks out of its parent's rect.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (ViewElement* hit = HitIn(**it, p)) return hit;
  if ((TakesInput(element) || Covers(element)) && Contains(element, p)) return &element;
  return nullptr;
}

ViewElement* InputRouter::HitTest(Vec2 canvasPoint) const {
  std::vector<ViewElement*> roots = roots_();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (!*it) continue;
    // The first tree with a hit decides. If its control is missing, unusable or shut out by a
    // popup, the press ends there and does not fall to a tree below.
    if (ViewElement* top = HitIn(**it, canvasPoint)) {
      ViewElement* control = ControlOf(top);
      return control && Usable(*control) && Admitted(*control) ? control : nullptr;
    }
  }
  return nullptr;
}

bool InputRouter::Admitted(const ViewElement& e) const { return !popups_ || popups_->Admits(e); }

bool InputRouter::Key(std::string_view name) {
  if (name.empty()) return false;
  std::vector<ViewElement*> roots = roots_();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (!*it) continue;
    ViewElement* target = nullptr;
    // The last match in draw order is the one drawn on top.
    (*it)->ForEach([&](ViewElement& e) {
      const Button* b = e.GetComponent<Button>();
      const Toggle* t = e.GetComponent<Toggle>();
      const bool named = (b && b->shortcut == name) || (t && t->shortcut == name);
      if (named && Usable(e) && Admitted(e)) target = &e;
    });
    if (!target) continue;
    if (auto* button = target->GetComponent<Button>()) return button->Click();
    if (auto* toggle = target->GetComponent<Toggle>()) return toggle->Click();
  }
  return false;
}

void InputRouter::PointerDown(Vec2 p) {
  ViewElement* target = HitTest(p);
  pressed_ = {};
  dragged_ = {};
  // Pressing the focused field again keeps its focus; anything else, empty canvas included, ends
  // it.
  if (!target || target != focused_.Get()) DropFocus();
  if (!target) return;
  if (target->GetComponent<Button>()) {
    pressed_ = target->Ref();
  } else if (auto* toggle = target->GetComponent<Toggle>()) {
    toggle->Click();
  } else if (target->GetComponent<Slider>()) {
    dragged_ = target->Ref();
    DragSlider(p);
  } else if (target->GetComponent<InputField>()) {
    focused_ = target->Ref();
  }
}

void InputRouter::PointerMove(Vec2 p) {
  if (dragged_) DragSlider(p);
}

void InputRouter::PointerUp(Vec2 p) {
  ViewElement* pressed = pressed_.Get();
  pressed_ = {};
  dragged_ = {};
  // A second hit test makes sliding off the button cancel the click, as does a popup opening or
  // the button being disabled meanwhile.
  if (pressed && HitTest(p) == pressed)
    if (auto* button = pressed->GetComponent<Button>()) button->Click();
}

void InputRouter::DragSlider(Vec2 p) {
  ViewElement* e = dragged_.Get();
  Slider* slider = e ? e->GetComponent<Slider>() : nullptr;
  if (!slider || !Usable(*e)) return;
  const Quad q = WorldQuad(*e);
  const Vec2 axis = q[1] - q[0];
  const float length2 = axis.x * axis.x + axis.y * axis.y;
  if (length2 <= 0.f) return;
  const Vec2 d = p - q[0];
  // The pointer is projected onto the bottom edge, so a turned slider works along its own axis.
  // With the edge from (-100, 0) to (100, 0) and the pointer at (50, 30), t is 150 * 200 / 40000 =
  // 0.75, and a range of 0 to 10 is given 7.5. Past the ends, the clamp holds t at 0 or 1.
  const float t = std::clamp((d.x * axis.x + d.y * axis.y) / length2, 0.f, 1.f);
  slider->SetValue(slider->MinValue() + t * (slider->MaxValue() - slider->MinValue()));
}

InputField* InputRouter::Focused() const {
  ViewElement* e = focused_.Get();
  if (!e || !Usable(*e)) return nullptr;
  return e->GetComponent<InputField>();
}

void InputRouter::Text(std::string_view utf8) {
  if (InputField* f = Focused()) f->SetText(f->Text() + std::string(utf8));
}

void InputRouter::Backspace() {
  InputField* f = Focused();
  if (!f || f->Text().empty()) return;
  std::string text = f->Text();
  EraseLastCharacter(text);
  f->SetText(std::move(text));
}

void InputRouter::Enter() {
  if (InputField* f = Focused()) f->Submit();
}

void InputRouter::DropFocus() { focused_ = {}; }

void EraseLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    // For "aé", bytes 61 C3 A9, A9 goes as a continuation byte, then C3 goes and ends the loop,
    // leaving "a".
    if ((last & 0xC0) != 0x80) return;  // not a continuation byte: the character has gone
  }
}

}  // namespace kp
