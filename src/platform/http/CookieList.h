#pragma once
// The cookies of a jar in libcurl's list form (one Netscape cookie-file line each: domain, whole
// domain flag, path, secure, expiry, name, value) and the Cookie header they give a request, by
// the browser's rules: host and path match, secure cookies only over https or wss, expired ones
// never, longer paths first. A WebSocket upgrade is an HTTP request of its own, so the table
// socket's address gets the cookies its https twin would.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

class CookieList {
 public:
  // "name=value; name2=value2", empty when no cookie matches. `now` in seconds since the epoch.
  static std::string HeaderFor(const std::vector<std::string>& lines, std::string_view url,
                               std::int64_t now);
};

}  // namespace kp
