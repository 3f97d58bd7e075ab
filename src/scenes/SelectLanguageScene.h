#pragma once
// The language choice of a first run, registered as "SelectLanguage": an English and a Hindi
// button (elements "EnglishButton" and "HindiButton"). Everything it makes belongs to the scene.

namespace kp {

class GameContext;
class SceneManager;

class SelectLanguageScene {
 public:
  static void Register(SceneManager& scenes, GameContext& context);
};

}  // namespace kp
