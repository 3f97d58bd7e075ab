#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Subscription.h"
#include "platform/scene/PopupStack.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ViewElement.h"

namespace kp {

class Engine;

// Scenes by name. A builder registered per name fills a fresh scene each time it is loaded.
// Load() takes effect at the end of the frame: the old scene and everything of it ends, then the
// builder runs. The persistent root holds the elements that survive loads (the process-wide
// objects). Made by the app (or a test) after the engine, destroyed before it.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  explicit SceneManager(Engine& engine);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void Register(std::string name, Builder builder);
  bool IsRegistered(std::string_view name) const;

  // Asks for the scene at the end of this frame; the last request in a frame wins. Throws
  // std::invalid_argument for a name that was never registered.
  void Load(std::string_view name);
  // Loads at once, outside the frame loop (the first scene at start-up, tests). Never from code
  // of the active scene, which would be destroyed under its own feet: use Load().
  void LoadImmediately(std::string_view name);
  bool LoadPending() const { return !pending_.empty(); }

  Scene* ActiveScene() const { return active_.get(); }
  // Empty before the first load.
  const std::string& ActiveName() const;

  ViewElement& PersistentRoot() { return *persistent_; }
  // Moves the element (with its children) under the persistent root, keeping its world place.
  void DontDestroyOnLoad(ViewElement& element);

  // Shown elements of the active scene and the persistent root.
  ViewElement* FindWithTag(std::string_view tag) const;
  std::vector<ViewElement*> FindAllWithTag(std::string_view tag) const;
  // First shown element of that name, or the element at that path ("a/b") below a root.
  ViewElement* Find(std::string_view nameOrPath) const;

  // The open popups of every tree and the back key (see PopupStack).
  PopupStack& Popups() { return popups_; }
  const PopupStack& Popups() const { return popups_; }
  bool Back() { return popups_.Back(); }

  // After a scene's builder ran.
  Event<Scene&> onSceneLoaded;

  Engine& GetEngine() const { return engine_; }

 private:
  void ApplyPending();
  void Switch(const std::string& name);

  Engine& engine_;
  PopupStack popups_{*this};
  std::map<std::string, Builder, std::less<>> builders_;
  std::unique_ptr<ViewElement> persistent_;
  std::unique_ptr<Scene> active_;
  std::string pending_;
  Subscription endOfFrame_;
};

}  // namespace kp
