#pragma once
// The settings panel's login button: for a guest it offers the social login, for a
// social-login player the logout. A component on the button's element; its label is set each
// time the button is shown.

#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Label;

class CheckFacebookLoginButtonInSettingsPanel : public Component {
 public:
  explicit CheckFacebookLoginButtonInSettingsPanel(GameContext& context) : context_(context) {}

  Label* fbLoginText = nullptr;

  void OnEnable() override;
  void SettingsLogin();

 private:
  GameContext& context_;
};

}  // namespace kp
