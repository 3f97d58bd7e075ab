/*
 * Assembles the lobby's compound widgets from the simpler node, image and text builders. Each
 * function makes an element under the given parent, adds pictures, texts and the interactive
 * component to it, and returns that component or, for a button, pointers to it and its label.
 */
#include "scenes/LobbyWidgets.h"

#include <utility>

#include "lobby/OpenClosePopup.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp::lobby_ui {

LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color, Color textColor) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  AddImage(element, "ui:button", color);
  Button& button = element.AddComponent<Button>();
  Label& label = TextNode(element, "Text", {0.f, 0.f}, size, std::move(text), 20, textColor);
  return {&button, &label};
}

// The renderer draws the tick box and its tick on a toggle without pictures of its own.
Toggle& ToggleNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text) {
  ViewElement& element = Node(parent, std::move(name), position, size);
  Toggle& toggle = element.AddComponent<Toggle>();
  // The text starts right of the square tick box. For a 300 by 40 toggle it is centred at x 18 and
  // 236 wide, so it runs from -100 to 136, leaving 50 units on the left.
  TextNode(element, "Label", {size.y * 0.45f, 0.f}, {size.x - 1.6f * size.y, size.y}, std::move(text), 18,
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
  // Keeps the title near the top edge at any height: a 400 high panel puts its centre at y 166, 34
  // below the edge at 200.
  TextNode(panel, "Title", {0.f, size.y / 2 - 34.f}, {size.x - 40.f, 40.f}, std::move(title), 26, kGold);
  // The component goes on the shade, not the panel, so the returned popup's element holds both.
  return dim.AddComponent<OpenClosePopup>(context);
}


}  // namespace kp::lobby_ui
