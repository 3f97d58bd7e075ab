#pragma once
// The platform's toast: a short message shown over the game for a while, never blocking.
// Owned by the Services bundle; lives as long as it.

#include <string_view>

namespace kp {

class Toast {
 public:
  virtual ~Toast() = default;
  // `durationCode` is passed on as the game gives it: 2 for a short toast, 3 for a long one.
  virtual void Show(std::string_view message, int durationCode) = 0;
};

}  // namespace kp
