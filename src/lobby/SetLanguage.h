#pragma once
// The language switch of the settings panel: two toggles, English and Hindi, set from the stored
// "Language". Turning the other one on asks whether to restart; "Yes" stores the new language
// and quits (it applies at the next start), "No" puts the toggles back.
//
// A component of the settings panel; the toggles are its children.

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Toggle;

class SetLanguage : public Component {
 public:
  SetLanguage(GameContext& context, Toggle& english, Toggle& hindi)
      : engToggle(&english), hiToggle(&hindi), context_(context) {}

  void Awake() override;
  void OnCLickToggle();

  Toggle* engToggle;
  Toggle* hiToggle;

 private:
  bool StoredHindi() const;
  void ShowStored();
  void Answer(bool yes);
  GameContext& context_;
  bool asking_ = false;
};

}  // namespace kp
