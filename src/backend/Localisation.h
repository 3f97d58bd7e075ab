#pragma once
// The Hindi version of one label: with "Language" at 1 the label takes the Hindi font of the
// global state and the stored Hindi text when it starts; otherwise it stays as designed. A
// component on the label's element.

#include <string>

#include "platform/scene/Component.h"

namespace kp {

class GameContext;

class Localisation : public Component {
 public:
  Localisation(GameContext& context, std::string hindi) : aText(std::move(hindi)), context_(context) {}

  bool useDefaultText = true;  // a plain label (else a rich-text one)
  std::string aText;

  void Begin();

 private:
  GameContext& context_;
};

}  // namespace kp
