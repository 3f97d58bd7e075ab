#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"

namespace kp {

// A process-wide component (`class GameManager : public Singleton<GameManager>`). The first one
// attached becomes T::Instance() and moves, with its element, to the persistent root so that it
// survives scene loads; a later copy destroys its own element at once (the copy is never the
// instance, and its AwakeInstance() never runs). Instance() is null again once the instance dies,
// so each test can build a fresh one.
template <class T>
class Singleton : public Component {
 public:
  static T* Instance() { return instance_; }
  bool IsInstance() const { return instance_ == this; }

  void Awake() final {
    if (instance_ && instance_ != this) {
      Owner().Destroy();
      return;
    }
    instance_ = static_cast<T*>(this);
    if (SceneManager* scenes = Owner().Scenes()) scenes->DontDestroyOnLoad(Owner());
    AwakeInstance();
  }

 protected:
  Singleton() = default;
  ~Singleton() override {
    if (instance_ == this) instance_ = nullptr;
  }
  // The instance's own start-up, run once, right after it became the instance.
  virtual void AwakeInstance() {}

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace kp
