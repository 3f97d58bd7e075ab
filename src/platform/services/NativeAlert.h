#pragma once
// The platform's alert dialog with one or two buttons. Show returns at once; the pressed
// button's callback runs later on the main thread. Owned by the Services bundle.

#include <functional>
#include <string>

namespace kp {

struct AlertButton {
  std::string text;
  std::function<void()> onPress;  // may be empty
};

class NativeAlert {
 public:
  virtual ~NativeAlert() = default;
  virtual void Show(std::string title, std::string message, AlertButton ok) = 0;
  virtual void Show(std::string title, std::string message, AlertButton yes, AlertButton no) = 0;
};

}  // namespace kp
