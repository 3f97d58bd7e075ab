#pragma once
// A web page "over the table" on a desktop: the page opens once in the system browser when it
// is first shown, since the window has no embedded browser. Owned by whoever made it, through
// the Services bundle's factory; the browser it opens through must outlive it.

#include <string>
#include <string_view>

#include "platform/services/WebView.h"

namespace kp {

class Browser;

class ExternalWebView final : public WebView {
 public:
  explicit ExternalWebView(Browser& browser) : browser_(browser) {}
  void SetFrame(WebFrame) override {}
  bool Load(std::string_view address) override;
  void Show(float fadeSeconds) override;
  void Hide() override { shown_ = false; }
  bool IsShown() const override { return shown_; }

 private:
  Browser& browser_;
  std::string address_;
  bool shown_ = false;
  bool opened_ = false;
};

}  // namespace kp
