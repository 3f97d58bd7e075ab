#include "platform/scene/Scene.h"

#include "platform/scene/SceneManager.h"

namespace kp {

Scene::Scene(SceneManager& manager, std::string name)
    : TaskOwner(manager.GetEngine()),
      manager_(manager),
      name_(std::move(name)),
      root_(ViewElement::CreateRoot(manager.GetEngine(), name_, &manager)) {}

Scene::~Scene() {
  // The scene's tasks may point into its tree: they end before the tree does.
  EndAllTimedWork();
  root_.reset();
}

}  // namespace kp
