/*
 * Registers a scene builder that draws the waiting backdrop and then, each time it runs, calls the
 * owner's callback if one was given.
 */
#include "app/StandInMainMenu.h"

#include <utility>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "scenes/SceneParts.h"

namespace kp {

void StandInMainMenu::Register(SceneManager& scenes, const std::string& name,
                               std::function<void()> onShown) {
  scenes.Register(name, [onShown = std::move(onShown)](Scene& scene) {
    scene_parts::Backdrop(scene.Root(), "Finding a table...");
    if (onShown) onShown();
  });
}

}  // namespace kp
