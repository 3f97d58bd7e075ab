#pragma once
// Presses the start-up road's buttons as a player would, a frame after each scene comes up: the
// language on a first run, then the guest login. Autoplay and the private table's friend both
// walk the road through one of these.
//
// Owned by whoever walks the road; it listens to the scene manager it was given, which must
// outlive it or be told nothing after it ends (the listener checks that this object is alive).

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Subscription.h"

namespace kp {

class Engine;
class SceneManager;

class StartupBot {
 public:
  using OnFailed = std::function<void(const std::string& why)>;

  // `language` is "en" or "hi": the button pressed when the language choice comes up.
  StartupBot(Engine& engine, SceneManager& scenes, std::string language, OnFailed onFailed);

 private:
  void OnSceneLoaded(const std::string& name);
  void PressPending();

  SceneManager& scenes_;
  std::string language_;
  OnFailed onFailed_;
  std::string pendingPress_;
  Subscription update_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kp
