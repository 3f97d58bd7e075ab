#pragma once
// The loading scene, registered as "LoadingScene", the first scene of the app: the bar with its
// percentage and status text, the version, the update prompt and the maintenance notice, driven
// by LoadLevel. Everything it makes belongs to the scene.

namespace kp {

class GameContext;
class SceneManager;

class LoadingScene {
 public:
  struct Options {
    float timer = 5.f;  // seconds the final fill of the bar takes
  };
  // The context must outlive the scene manager.
  static void Register(SceneManager& scenes, GameContext& context, Options options);
};

}  // namespace kp
