#pragma once
// The connectivity watch and its reconnect popup ("ReconnectPopup", with "ReconnectButton"),
// made once on the scene manager's persistent root so that it watches every scene.

#include <string>

namespace kp {

class GameChecker;
class GameContext;

class ConnectivityWatch {
 public:
  // `speedAddress`: the page the speed check downloads.
  static GameChecker& Make(GameContext& context, std::string speedAddress);
};

}  // namespace kp
