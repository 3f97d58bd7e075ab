#pragma once

#include <functional>
#include <memory>

namespace kp {

// A registration with the frame loop (a pump, an update, a hook). The callback runs while the
// subscription lives; dropping or resetting it unregisters at once, even from inside a frame.
// Safe to outlive the engine.
class Subscription {
 public:
  struct Slot {
    std::function<void()> fn;
    bool alive = true;
  };

  Subscription() = default;
  explicit Subscription(std::weak_ptr<Slot> slot) : slot_(std::move(slot)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (auto s = slot_.lock()) s->alive = false;
    slot_.reset();
  }
  bool Active() const {
    auto s = slot_.lock();
    return s && s->alive;
  }

 private:
  std::weak_ptr<Slot> slot_;
};

}  // namespace kp
