#pragma once
// The few parts the start-up scenes are drawn from: a full-screen backdrop, a titled panel,
// texts and buttons, and a bar that fills as its slider goes. Free functions that make elements
// under a parent, which owns them.

#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"

namespace kp {

class Button;
class Label;
class GameContext;
class Slider;
class ViewElement;

namespace scene_parts {

inline constexpr Color kBackdrop = Color::FromBytes(18, 22, 40);
inline constexpr Color kFelt = Color::FromBytes(20, 95, 60);
inline constexpr Color kPanel = Color::FromBytes(28, 30, 48, 240);
inline constexpr Color kGold = Color::FromBytes(255, 210, 90);
inline constexpr Color kButton = Color::FromBytes(200, 150, 40);
inline constexpr Color kSocial = Color::FromBytes(60, 90, 170);

ViewElement& Node(ViewElement& parent, std::string name, Vec2 position, Vec2 size);
// The whole 1280 x 720 canvas in one colour, with the game's name written large on top.
ViewElement& Backdrop(ViewElement& root, const std::string& subtitle);
Label& Text(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text,
            int fontSize = 24, Color color = Color::White());

struct LabelledButton {
  Button* button;
  Label* label;
};
LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color = kButton);
// A hidden panel over the screen, dimming what lies under it and taking its taps.
ViewElement& Popup(ViewElement& parent, std::string name, Vec2 size, const std::string& title);
// The label on `element` shows the text table's value of `key` once a table is loaded; before
// the first choice of a language it keeps its English text.
void KeyedText(GameContext& context, ViewElement& element, std::string key);
// A bar of `size` whose gold fill follows the slider on the same element.
Slider& Bar(ViewElement& parent, std::string name, Vec2 position, Vec2 size);

}  // namespace scene_parts
}  // namespace kp
