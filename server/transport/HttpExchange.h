#pragma once
// One HTTP request and its answer as the REST catalogue and the picture folder see them: plain
// values with no transport types, so both are tested without sockets.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kp::server {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query as sent, e.g. "/getSlots?id=abc+/="
  std::string contentType;
  std::string body;
  std::string cookie;  // the Cookie header as sent, empty when none
  std::string authorization;  // the Authorization header as sent, empty when none

  std::string_view Path() const;
  std::string_view Query() const;
  // The value of `name` in the query, "%XX" decoded and "+" kept as it is: the cipher's
  // Base64 travels raw in "?id=".
  std::optional<std::string> QueryValue(std::string_view name) const;
  // The fields of an application/x-www-form-urlencoded body ("+" is a blank there).
  std::map<std::string, std::string, std::less<>> FormFields() const;
  // The value of the cookie `name` in the Cookie header; the first one when it comes twice.
  std::optional<std::string> CookieValue(std::string_view name) const;
};

// The value of the cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

struct HttpReply {
  HttpReply() = default;
  HttpReply(int status, std::string contentType, std::string body, std::string setCookie = {})
      : status(status), contentType(std::move(contentType)), body(std::move(body)),
        setCookie(std::move(setCookie)) {}

  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::string setCookie;  // a Set-Cookie header to send, empty for none
  std::vector<std::pair<std::string, std::string>> headers;  // more headers (Location, ...)
};

// "%XX" decoded; `plusIsSpace` for form bodies. A malformed escape is kept as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

}  // namespace kp::server
