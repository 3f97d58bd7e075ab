/*
 * Folds what the shown elements would draw into one 64-bit number, so two frames can be compared
 * without drawing either. FrameSignature walks the roots in order and AddElement recurses parent
 * first, feeding one running Hash whose result depends on the order of the values. A setting that
 * alters the picture but is not added here would leave the number still, so new drawable fields
 * belong in AddImage, AddLabel or AddElement.
 */
#include "platform/render/FrameSignature.h"

#include <SDL.h>

#include <bit>
#include <string_view>

#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

// A multiply-xorshift mix over 64-bit words: a few cycles a value, and a missed change needs
// two different frames to meet on one of 2^64 values.
class Hash {
 public:
  void Add(std::uint64_t v) {
    h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  // The bit pattern is hashed, not the value, so the smallest step of a tween counts; 0 and -0
  // differ too, which costs at most a needless draw.
  void Add(float f) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f))); }
  void Add(bool b) { Add(static_cast<std::uint64_t>(b ? 1 : 2)); }
  void Add(int i) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(i))); }
  void Add(const void* p) { Add(reinterpret_cast<std::uintptr_t>(p)); }
  void Add(std::string_view s) {
    // The length goes in first so neighbouring strings cannot run together: "ab", "c" and "a",
    // "bc" feed different values.
    Add(static_cast<std::uint64_t>(s.size()));
    for (unsigned char c : s) {
      h_ ^= c;
      h_ *= 0x100000001B3ull;
    }
  }
  void Add(Vec2 v) { Add(v.x), Add(v.y); }
  void Add(Vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
  void Add(Color c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
};

void AddImage(Hash& h, const Image& i) {
  h.Add(std::string_view(i.sprite));
  h.Add(static_cast<const void*>(i.picture.get()));
  h.Add(i.color);
  h.Add(static_cast<int>(i.fillMethod));
  h.Add(i.fillAmount);
  h.Add(i.fillClockwise);
  h.Add(i.textureOffset);
  h.Add(i.textureScale);
  h.Add(i.preserveAspect);
}

void AddLabel(Hash& h, const Label& l) {
  h.Add(std::string_view(l.text));
  h.Add(std::string_view(l.font));
  h.Add(l.fontSize);
  h.Add(static_cast<int>(l.alignment));
  h.Add(l.richText);
  h.Add(l.color);
}

void AddElement(Hash& h, const ViewElement& e) {
  // A hidden element adds nothing, nor do its children, so changes beneath it cause no draw until
  // it is shown.
  if (!e.ActiveInHierarchy() || e.IsDestroyed()) return;
  h.Add(static_cast<const void*>(&e));
  h.Add(e.LocalPosition());
  h.Add(e.LocalScale());
  h.Add(e.LocalEulerAngles());
  h.Add(e.Size());
  h.Add(e.Pivot());
  h.Add(e.Anchor());
  if (const Image* i = e.GetComponent<Image>()) AddImage(h, *i);
  if (const Label* l = e.GetComponent<Label>()) AddLabel(h, *l);
  if (const CanvasGroup* g = e.GetComponent<CanvasGroup>()) h.Add(g->alpha), h.Add(g->interactable);
  if (const Button* b = e.GetComponent<Button>()) h.Add(b->interactable);
  if (const Toggle* t = e.GetComponent<Toggle>()) h.Add(t->IsOn()), h.Add(t->interactable);
  if (const Slider* s = e.GetComponent<Slider>()) h.Add(s->Value()), h.Add(s->interactable);
  if (const InputField* f = e.GetComponent<InputField>()) {
    h.Add(std::string_view(f->Text()));
    h.Add(std::string_view(f->placeholder));
    h.Add(f->interactable);
  }
  h.Add(static_cast<std::uint64_t>(e.ChildCount()));
  for (const auto& child : e.Children()) AddElement(h, *child);
}

}  // namespace

std::uint64_t FrameSignature(const std::vector<ViewElement*>& roots, const InputRouter* input) {
  Hash h;
  for (const ViewElement* root : roots)
    if (root) AddElement(h, *root);
  if (input) {
    h.Add(static_cast<const void*>(input->Pressed()));
    h.Add(static_cast<const void*>(input->Focused()));
    // The blink phase is added only with a focus; otherwise an idle screen would redraw every half
    // second.
    if (input->Focused()) h.Add(CaretShown());
  }
  return h.Value();
}

// Half a second on, half off: 0 to 499 ms gives 0, shown; 500 to 999 gives 1, hidden.
bool CaretShown() { return (SDL_GetTicks() / 500) % 2 == 0; }

}  // namespace kp
