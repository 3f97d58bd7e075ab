#pragma once
// The main menu scene, registered as "MainMenuScene": its view tree (MainMenuSceneBuilder), the
// settings panel it shares with the table (built once, SettingsPanelBuilder), and the menu's
// controller started on it. Everything the scene makes belongs to it and ends when another
// scene is loaded.

#include <functional>

#include "lobby/MainMenuHooks.h"

namespace kp {

class GameContext;
class SceneManager;
struct MainMenuView;

class MainMenuScene {
 public:
  // Runs once the menu is up and started (the autoplay and tests hook in).
  using OnBuilt = std::function<void(const MainMenuView&)>;

  struct Options {
    MainMenuHooks hooks;
    OnBuilt onBuilt;
  };

  // The context must outlive the scene manager.
  static void Register(SceneManager& scenes, GameContext& context, Options options);
};

}  // namespace kp
