#pragma once
// Small builders of view elements shared by the lobby's popups and the scenes above it: a
// positioned node, an image, a label, a button with its text, a popup panel whose "isopen"
// flag shows and hides it. They only make elements; who owns them is the tree they are put in.

#include <functional>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Label.h"

namespace kp {

class Button;
class Image;
class ViewElement;

namespace ViewParts {

inline constexpr Color kPanel = Color::FromBytes(20, 20, 30, 230);
inline constexpr Color kButton = Color::FromBytes(200, 150, 40);
inline constexpr Color kGold = Color::FromBytes(255, 210, 90);
inline constexpr Color kBackdrop = Color::FromBytes(18, 22, 40);

ViewElement& Node(ViewElement& parent, std::string name, Vec2 position, Vec2 size);
Image& AddImage(ViewElement& element, std::string sprite, Color color = Color::White());
Label& AddLabel(ViewElement& element, std::string text, int fontSize = 20,
                Color color = Color::White());
Label& TextNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                std::string text = {}, int fontSize = 20, Color color = Color::White(),
                TextAlign align = TextAlign::MiddleCenter);

struct LabelledButton {
  Button* button;
  Label* label;
  ViewElement* element;
};
LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color = kButton, int fontSize = 20);
void OnClick(Button* button, std::function<void()> fn);

// A panel with an Animator; shown exactly while its "isopen" flag is set. Starts closed.
ViewElement& PopupNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size);

}  // namespace ViewParts

// Keeps its element shown exactly while the element's Animator has "isopen" set.
class PopupPanel : public Component {
 public:
  void Awake() override;
};

}  // namespace kp
