#pragma once
// The terms switch of the login screen: on when the screen starts, and both login buttons can
// be pressed exactly while it is on; its link opens the terms page in the system browser.
//
// A component of the login screen's element that holds the switch; the login scene sets the
// fields when it builds the screen.

#include "platform/scene/Component.h"

namespace kp {

class Button;
class GameContext;
class Toggle;

class OpenLink : public Component {
 public:
  explicit OpenLink(GameContext& context) : context_(context) {}

  // Call once the fields are set: turns the switch on and follows it every frame.
  void Start();
  void OpenTermsLink();

  Toggle* termsToggle = nullptr;
  Button* fblogin = nullptr;
  Button* guestlogin = nullptr;

 private:
  void Update();
  GameContext& context_;
};

}  // namespace kp
