#pragma once
// The settings panel's language toggles: switching asks first ("You will need to restart the
// app..."); yes stores the new language and quits, so it applies at the next start; no puts the
// toggles back as they were. A component of the settings panel; its toggles are the panel's.

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Toggle;

class SetLanguage : public Component {
 public:
  explicit SetLanguage(GameContext& context) : context_(context) {}
  ~SetLanguage() override;

  Toggle* engToggle = nullptr;
  Toggle* hiToggle = nullptr;

  // The panel's start: the toggles show the stored language and the other one is watched.
  void Begin();
  void OnCLickToggle();

 private:
  void Watch();
  void Unwatch();

  GameContext& context_;
  Toggle* watched_ = nullptr;
  ListenerId listener_ = 0;
};

}  // namespace kp
