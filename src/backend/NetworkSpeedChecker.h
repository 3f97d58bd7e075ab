#pragma once
// The signal picture: every frame, the first of its four pictures (strongest first) above
// 100 KiB/s, the second above 50, the third above 25, else the fourth, which is also shown while
// the device is offline. A component on the picture's element.

#include <array>
#include <string>

#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Image;

class NetworkSpeedChecker : public Component {
 public:
  explicit NetworkSpeedChecker(GameContext& context) : context_(context) {}

  Image* networkImage = nullptr;
  std::array<std::string, 4> sprites;

  void Awake() override;

 private:
  GameContext& context_;
};

}  // namespace kp
