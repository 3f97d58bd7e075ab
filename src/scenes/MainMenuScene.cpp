/*
 * Registers the main menu under the configured name, or a fixed one when the context has no URL
 * table, with a callback that builds the tree, starts the controller and then reports to the
 * caller.
 */
#include "scenes/MainMenuScene.h"

#include <utility>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "lobby/FillMainMenu.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "scenes/SettingsPanelBuilder.h"

namespace kp {

void MainMenuScene::Register(SceneManager& scenes, GameContext& context, Options options) {
  const std::string name = context.url ? context.url->MAIN_MENU_SCENE : "MainMenuScene";
  scenes.Register(name, [&context, options = std::move(options)](Scene& scene) {
    // Must precede Build, which takes the settings panel from the game manager's canvas.
    SettingsPanelBuilder::Ensure(context);
    // The hooks are copied, not moved, so the stored callback can build again.
    const MainMenuView view = MainMenuSceneBuilder::Build(scene.Root(), context, options.hooks);
    view.menu->Start();
    scene.SetBackAction([menu = view.menu] { menu->OnBackKey(); });
    if (options.onBuilt) options.onBuilt(view);
  });
}

}  // namespace kp
