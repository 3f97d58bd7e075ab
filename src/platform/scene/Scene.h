#pragma once

#include <memory>
#include <string>

#include "platform/core/TaskOwner.h"
#include "platform/scene/ViewElement.h"

namespace kp {

class SceneManager;

// One loaded scene: its tree of elements and the tasks started on it. Owned by the
// SceneManager; dies when another scene is loaded, and takes every element, task and tween of
// its tree with it.
class Scene : public TaskOwner {
 public:
  ~Scene() override;

  const std::string& Name() const { return name_; }
  ViewElement& Root() { return *root_; }
  SceneManager& Manager() { return manager_; }

 private:
  friend class SceneManager;
  Scene(SceneManager& manager, std::string name);

  SceneManager& manager_;
  std::string name_;
  std::unique_ptr<ViewElement> root_;
};

}  // namespace kp
