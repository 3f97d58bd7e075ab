#pragma once
// The slots scene, registered as "SlotsScene": the three reels, the stake and spin-count
// controls, the pay table in its sliding panel and the result labels, all driven by the one
// SlotsManager on the scene's root. Everything belongs to the scene and ends with it; "back to
// the menu" loads the main menu scene, whoever registered it.

#include <functional>

namespace kp {

class GameContext;
class SceneManager;
class SlotsManager;

class SlotsScene {
 public:
  // Runs once the scene is built and started (the headless player and tests hook in).
  using OnBuilt = std::function<void(SlotsManager&)>;

  // The context must outlive the scene manager.
  static void Register(SceneManager& scenes, GameContext& context, OnBuilt onBuilt = {});
  // The controller of the active scene, when it is the slots scene.
  static SlotsManager* Find(SceneManager& scenes);
};

}  // namespace kp
