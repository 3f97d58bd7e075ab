#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

namespace kp {

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// A text on its element's rect. Plain settings read by the renderer.
class Label : public CloneableComponent<Label> {
 public:
  std::string text;
  std::string font;  // a font name of the build; empty: the default font
  int fontSize = 24;
  TextAlign alignment = TextAlign::MiddleCenter;
  bool richText = false;
  Color color = Color::White();
};

}  // namespace kp
