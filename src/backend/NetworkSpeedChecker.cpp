#include "backend/NetworkSpeedChecker.h"

#include "backend/GameChecker.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "platform/scene/Image.h"
#include "platform/services/Services.h"

namespace kp {

// A failed measurement leaves the last speed in place; offline, the picture is the weakest.
void NetworkSpeedChecker::Awake() {
  RunEveryFrame([this] {
    if (!networkImage || !context_.gameManager) return;
    const GameManager& gm = *context_.gameManager;
    const bool online = gm.isConnectedToInternet &&
                        context_.services.device->NetworkReachability() != Reachability::NotReachable;
    networkImage->sprite = sprites[GameChecker::SignalIndex(online ? gm.internetSpeed : 0)];
  });
}

}  // namespace kp
