#pragma once

#include <functional>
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

  // What the back key does in this scene when no popup is open (see PopupStack).
  void SetBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  const std::function<void()>& BackAction() const { return backAction_; }

 private:
  friend class SceneManager;
  Scene(SceneManager& manager, std::string name);

  SceneManager& manager_;
  std::string name_;
  std::unique_ptr<ViewElement> root_;
  std::function<void()> backAction_;
};

}  // namespace kp
