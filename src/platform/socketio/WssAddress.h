#pragma once
// A secure WebSocket address taken apart: "wss://host:port/path?query". A value type.

#include <optional>
#include <string>
#include <string_view>

namespace kp {

struct WssAddress {
  std::string host;    // without brackets for an IPv6 literal
  std::string port;    // "443" when the address names none
  std::string target;  // path and query, "/" at least

  // The Host header value: host and port as the address wrote them.
  std::string HostHeader() const;

  // nullopt for another scheme, an empty host, or a port that is not 1 to 65535.
  static std::optional<WssAddress> Parse(std::string_view url);
};

}  // namespace kp
