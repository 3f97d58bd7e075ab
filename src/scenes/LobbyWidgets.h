#pragma once
// The small builders the lobby's scenes and panels are drawn with (canvas units, y up, origin at
// the parent's centre): a node, a picture, a text, a button with its text, a tick box, a popup.
// Each returns what it made; the elements belong to the parent they were made under.

#include <functional>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "lobby/ViewParts.h"
#include "platform/scene/Label.h"

namespace kp {

class Button;
class GameContext;
class Image;
class InputField;
class OpenClosePopup;
class Toggle;
class ViewElement;

namespace lobby_ui {

using ViewParts::kBackdrop;
inline constexpr Color kBar = Color::FromBytes(30, 36, 62, 240);
inline constexpr Color kCard = Color::FromBytes(38, 52, 92);
inline constexpr Color kPanel = Color::FromBytes(28, 32, 52);
using ViewParts::kButton;
using ViewParts::kGold;
inline constexpr Color kGreen = Color::FromBytes(40, 160, 80);
inline constexpr Color kBlue = Color::FromBytes(70, 130, 210);
inline constexpr Color kRed = Color::FromBytes(200, 55, 50);
inline constexpr Color kMuted = Color::FromBytes(190, 196, 215);

struct LabelledButton {
  Button* button;
  Label* label;
};

using ViewParts::AddImage;
using ViewParts::Node;
using ViewParts::OnClick;
using ViewParts::TextNode;
// White text on a coloured button unless `textColor` says otherwise.
LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color = kButton,
                          Color textColor = Color::Black());
// A tick box with its text on the right.
Toggle& ToggleNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text);
InputField& InputNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                      std::string placeholder, int characterLimit);
// A closed popup panel with a title; opened and closed through its "isopen" flag.
OpenClosePopup& PopupNode(GameContext& context, ViewElement& parent, std::string name, Vec2 size,
                          std::string title);
}  // namespace lobby_ui
}  // namespace kp
