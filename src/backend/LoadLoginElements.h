#pragma once
// The login screen's controller: the chips offered for a social login, the two buttons, and the
// automatic social login of a returning social-login player. A component of the login scene.

#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Label;
class Image;

class LoadLoginElements : public Component {
 public:
  explicit LoadLoginElements(GameContext& context) : context_(context) {}

  Label* fbChipsTextOnly = nullptr;
  Image* rawImage = nullptr;

  // The screen's start, once its views are set.
  void Begin();
  void FacebookLogin();
  void GuestLogin();

 private:
  GameContext& context_;
};

}  // namespace kp
