#pragma once
// The browser of runs where nobody sits at the screen (headless runs, autoplay, tests): the
// provider's sign-in page is completed over HTTP as a browser would, the way a player would
// complete it: the page is fetched, its form posted with the display name typed in, and the
// redirect followed to the app's loopback listener. Like a browser it keeps the provider's
// cookies, in a file of its own, so that a later run is recognised by the provider. Every other
// address goes to the browser it wraps. For tests it can tamper with the state on the way back.
//
// Owned by the Services bundle in place of the browser it wraps; its Http (with a cookie jar of
// its own, as a browser is another program) outlives it. Main thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/Http.h"
#include "platform/services/Browser.h"

namespace kp {

struct HeadlessSignInOptions {
  std::string signInAddress;  // addresses that start with it are the provider's sign-in page
  std::string displayName;    // typed into the page; empty: nobody to sign in, the page stays open
  bool tamperState = false;   // the redirect goes back with another state
  std::filesystem::path cookieFile;  // the provider's cookies between runs; empty: none kept
};

class HeadlessSignInBrowser final : public Browser {
 public:
  HeadlessSignInBrowser(std::unique_ptr<Browser> others, Http& http, HeadlessSignInOptions options);
  ~HeadlessSignInBrowser() override;

  bool Open(std::string_view address) override;

  // The form of a sign-in page: where it posts, and its hidden fields (HTML entities decoded).
  struct Form {
    std::string action;
    HttpFields hidden;
  };
  // Throws std::runtime_error when the page has no form.
  static Form ReadForm(std::string_view html);
  // `address` with the value of its query field `name` replaced.
  static std::string WithQueryValue(const std::string& address, std::string_view name,
                                    std::string_view value);

 private:
  void OnPage(const std::string& page, const HttpResult& result);
  void FollowRedirect(const std::string& location);
  void Give(std::string_view what, const HttpResult& result);
  HttpOptions WithCookies() const;
  void KeepCookies(const std::string& page);

  std::unique_ptr<Browser> others_;
  Http& http_;
  HeadlessSignInOptions options_;
  HttpRequestId request_ = 0;
};

}  // namespace kp
