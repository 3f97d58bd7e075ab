#pragma once
// The system browser and mail app through SDL's URL opener, which hands the address to the
// desktop's opener as one argument, never through a shell, and does not wait for the browser.
// Only http, https and mailto addresses are handed on (IsOpenableAddress); anything else is
// refused and logged. Owned by the Services bundle.

#include <functional>
#include <string>
#include <string_view>

#include "platform/services/Browser.h"

namespace kp {

class UrlBrowser final : public Browser {
 public:
  // Hands the address to the system; false when the system could not take it.
  using OpenUrl = std::function<bool(const std::string& address)>;

  explicit UrlBrowser(OpenUrl open);
  bool Open(std::string_view address) override;

 private:
  OpenUrl open_;
};

bool OpenWithSdl(const std::string& address);

}  // namespace kp
