#pragma once
// The language choice of a first run: English or Hindi, stored under "Language", then on to the
// login screen. A component of the language scene.

#include "platform/scene/Component.h"

namespace kp {

class GameContext;

class LoadLocalizations : public Component {
 public:
  explicit LoadLocalizations(GameContext& context) : context_(context) {}

  void Begin();
  void LoadEnglish() { Choose(0); }
  void LoadHindi() { Choose(1); }

 private:
  void Choose(int language);
  GameContext& context_;
};

}  // namespace kp
