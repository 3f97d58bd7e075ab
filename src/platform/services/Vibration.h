#pragma once
// The device's vibration motor. Owned by the Services bundle.

namespace kp {

class Vibration {
 public:
  virtual ~Vibration() = default;
  virtual void Vibrate() = 0;
};

}  // namespace kp
