#include "scenes/LobbyWidgets.h"

#include <utility>

#include "lobby/OpenClosePopup.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp::lobby_ui {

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

Label& TextNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text,
                int fontSize, Color color, TextAlign align) {
  Label& label = Node(parent, std::move(name), position, size).AddComponent<Label>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = align;
  return label;
}

LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color, Color textColor) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  AddImage(element, "ui:button", color);
  Button& button = element.AddComponent<Button>();
  Label& label = TextNode(element, "Text", {0.f, 0.f}, size, std::move(text), 20, textColor);
  return {&button, &label};
}

Toggle& ToggleNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  AddImage(element, "ui:toggle", Color::FromBytes(62, 84, 130));
  Toggle& toggle = element.AddComponent<Toggle>();
  const float box = size.y * 0.55f;
  const float boxX = -size.x / 2 + box;
  AddImage(Node(element, "Box", {boxX, 0.f}, {box, box}), "ui:input", Color::White());
  ViewElement& check = Node(element, "Check", {boxX, 0.f}, {box - 4, box - 4});
  AddImage(check, "ui:check", kGreen);
  check.SetActive(false);
  toggle.onValueChanged.AddListener([&check](bool on) { check.SetActive(on); });
  TextNode(element, "Label", {box, 0.f}, {size.x - 2.5f * box, size.y}, std::move(text), 18,
           Color::White(), TextAlign::MiddleLeft);
  return toggle;
}

InputField& InputNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                      std::string placeholder, int characterLimit) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  AddImage(element, "ui:input", Color::White());
  InputField& field = element.AddComponent<InputField>();
  field.placeholder = std::move(placeholder);
  field.characterLimit = characterLimit;
  return field;
}

OpenClosePopup& PopupNode(GameContext& context, ViewElement& parent, std::string name, Vec2 size,
                          std::string title) {
  ViewElement& dim = Node(parent, std::move(name), {0.f, 0.f}, {1280.f, 720.f});
  // The shade over the whole screen takes every press meant for what lies behind the popup.
  AddImage(dim, "ui:panel", Color::FromBytes(0, 0, 0, 170));
  ViewElement& panel = Node(dim, "Panel", {0.f, 0.f}, size);
  AddImage(panel, "ui:panel", kPanel);
  TextNode(panel, "Title", {0.f, size.y / 2 - 34.f}, {size.x - 40.f, 40.f}, std::move(title), 26, kGold);
  return dim.AddComponent<OpenClosePopup>(context);
}

void OnClick(Button* button, std::function<void()> fn) {
  if (button) button->onClick.AddListener(std::move(fn));
}

}  // namespace kp::lobby_ui
