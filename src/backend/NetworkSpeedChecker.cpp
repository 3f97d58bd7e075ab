#include "backend/NetworkSpeedChecker.h"

#include "backend/GameChecker.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "platform/scene/Image.h"

namespace kp {

void NetworkSpeedChecker::Awake() {
  RunEveryFrame([this] {
    if (networkImage)
      networkImage->sprite = sprites[GameChecker::SignalIndex(context_.gameManager->internetSpeed)];
  });
}

}  // namespace kp
