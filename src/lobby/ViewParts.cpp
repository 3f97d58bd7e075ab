/*
 * Builds elements in layers: Node makes a placed and sized child, AddImage and AddLabel put a
 * component on it, and TextNode, ButtonNode and PopupNode combine these into finished parts. The
 * returned references point into the tree, so they last only as long as the element does.
 * PopupPanel links a popup's visibility to its Animator.
 */
#include "lobby/ViewParts.h"

#include <utility>

#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp {

// Looks up the Animator once, so it has to be on the element already; without one the panel never
// reacts. The listener runs only on a change, so the state before the first one is whatever the
// builder set.
void PopupPanel::Awake() {
  Animator* animator = Owner().GetComponent<Animator>();
  if (!animator) return;
  animator->onChanged.AddListener([this, animator] { Owner().SetActive(animator->GetBool("isopen")); });
}

namespace ViewParts {

// Positions are in the parent's space, with depth fixed at zero.
ViewElement& Node(ViewElement& parent, std::string name, Vec2 position, Vec2 size) {
  ViewElement& element = parent.CreateChild(std::move(name));
  element.SetLocalPosition({position.x, position.y, 0.f});
  element.SetSize(size);
  return element;
}

Image& AddImage(ViewElement& element, std::string sprite, Color color) {
  Image& image = element.AddComponent<Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  return image;
}

Label& AddLabel(ViewElement& element, std::string text, int fontSize, Color color) {
  Label& label = element.AddComponent<Label>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  return label;
}

Label& TextNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text,
                int fontSize, Color color, TextAlign align) {
  Label& label = AddLabel(Node(parent, std::move(name), position, size), std::move(text), fontSize, color);
  label.alignment = align;
  return label;
}

// The text is a child of its own, as large as the button and centred on it, so the caption can be
// changed through the returned label without touching the background. The colour tints the
// background only; the caption is black.
LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color, int fontSize) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  AddImage(element, "ui:button", color);
  Button& button = element.AddComponent<Button>();
  Label& label = TextNode(element, "Text", {0.f, 0.f}, size, std::move(text), fontSize,
                          Color::Black());
  return {&button, &label, &element};
}

// Accepts a null button and does nothing then, so callers can pass on an optional one untested.
void OnClick(Button* button, std::function<void()> fn) {
  if (button) button->onClick.AddListener(std::move(fn));
}

ViewElement& PopupNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size) {
  ViewElement& panel = Node(parent, std::move(name), position, size);
  AddImage(panel, "ui:panel", kPanel);
  // Goes in before PopupPanel, whose Awake looks for it.
  panel.AddComponent<Animator>();
  panel.AddComponent<PopupPanel>();
  // Hides the panel by hand, because PopupPanel acts only when the Animator changes.
  panel.SetActive(false);
  return panel;
}

}  // namespace ViewParts
}  // namespace kp
