#pragma once

#include <memory>

namespace kp {

class ViewElement;

// A weak reference to a view element: Get() is null once the element is destroyed (from the
// moment Destroy() is called, though the element itself lives until the end of the frame).
class ElementRef {
 public:
  struct Life {
    ViewElement* element = nullptr;
    bool destroyed = false;
  };

  ElementRef() = default;
  explicit ElementRef(std::shared_ptr<const Life> life) : life_(std::move(life)) {}

  ViewElement* Get() const { return life_ && !life_->destroyed ? life_->element : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  bool Expired() const { return Get() == nullptr; }

 private:
  std::shared_ptr<const Life> life_;
};

}  // namespace kp
