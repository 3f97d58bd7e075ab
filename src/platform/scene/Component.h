#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Subscription.h"

namespace kp {

class Engine;
class ViewElement;

// A behaviour or a visual part attached to one view element (AddComponent<T>()). The element
// owns it; it dies with the element. Lifecycle: Awake() right after it is attached, OnEnable() /
// OnDisable() when the element becomes shown / hidden in the hierarchy (OnEnable also right after
// Awake when the element is shown), OnDestroy() just before the element is freed.
class Component {
 public:
  virtual ~Component() = default;
  Component& operator=(const Component&) = delete;

  ViewElement& Owner() const { return *owner_; }
  // False for a copy not yet attached to an element.
  bool HasOwner() const { return owner_ != nullptr; }
  Engine& GetEngine() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // A copy for a cloned element (ViewElement::Instantiate). Components that return null are
  // left out of the copy.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  // Calls fn in the update phase of every frame while the element is shown, for as long as the
  // component lives (a per-frame Update). Register it in Awake(): a copy made by Instantiate
  // wakes and registers its own.
  void RunEveryFrame(std::function<void()> fn);

 protected:
  Component() = default;
  // A copy belongs to no element until it is attached.
  Component(const Component&) : owner_(nullptr), enabled_(false) {}

 private:
  friend class ViewElement;
  ViewElement* owner_ = nullptr;
  bool enabled_ = false;
  std::vector<Subscription> updates_;
};

// Implements Clone() by copy construction, for a component whose members are its settings.
template <class Derived, class Base = Component>
class CloneableComponent : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace kp
