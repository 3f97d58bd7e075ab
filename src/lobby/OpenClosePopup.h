#pragma once
// A popup panel of the lobby: opens and closes through its Animator flag "isopen" (the one
// convention every popup of the game follows, so whatever watches popups sees these too), with
// the "click" sound on opening and "close-popup" on closing (also when it was already closed).
// The panel is shown exactly while the flag is set.
//
// A component of the panel's element; the element needs an Animator (added when missing).

#include "platform/scene/Component.h"

namespace kp {

class Animator;
class GameContext;

class OpenClosePopup : public Component {
 public:
  explicit OpenClosePopup(GameContext& context) : context_(context) {}

  void Awake() override;
  void OpenPopup();
  void ClosePopup();
  bool IsOpen() const;
  // The app's page in the platform's app store.
  void OpenStore();

 private:
  void Follow();
  GameContext& context_;
  Animator* animator_ = nullptr;
};

}  // namespace kp
