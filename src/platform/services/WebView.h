#pragma once
// An embedded web page over the game (the live dealer). Only http and https addresses load.
// Owned by whoever made it (the table scene), through the Services bundle's factory.

#include <string_view>

namespace kp {

struct WebFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual void SetFrame(WebFrame frame) = 0;
  // Returns false (and loads nothing) for an address that is not http or https.
  virtual bool Load(std::string_view address) = 0;
  virtual void Show(float fadeSeconds) = 0;
  virtual void Hide() = 0;
  virtual bool IsShown() const = 0;
};

}  // namespace kp
