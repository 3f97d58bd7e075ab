/*
 * Splits a wss address into host, port and request target, and rebuilds the host and port text
 * from the stored pieces. Parse strips the scheme, cuts the rest at the first slash or question
 * mark, separates host from port, and validates both before it fills them in, so a caller gets a
 * complete address or nullopt.
 */
#include "platform/socketio/WssAddress.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kp {
namespace {

// The end check refuses trailing text such as "443x", and an empty or overflowing number fails
// through ec.
bool IsValidPort(std::string_view port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc{} && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

bool IsValidHost(std::string_view host) {
  return !host.empty() && std::none_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isspace(c) || c == '/' || c == '@' || c < 0x20;
  });
}

}  // namespace

std::string WssAddress::HostHeader() const {
  // Parse stores an IPv6 literal without brackets, so a colon in host is the sign to put them
  // back: "::1" and "8443" give "[::1]:8443".
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + port;
}

std::optional<WssAddress> WssAddress::Parse(std::string_view url) {
  constexpr std::string_view scheme = "wss://";
  if (url.size() < scheme.size() ||
      !std::equal(scheme.begin(), scheme.end(), url.begin(),
                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    return std::nullopt;
  }
  url.remove_prefix(scheme.size());
  const auto slash = url.find_first_of("/?");
  std::string_view authority = url.substr(0, slash);
  WssAddress address;
  address.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (address.target.front() == '?') address.target.insert(0, "/");
  std::string_view host = authority;
  std::string_view port = "443";
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!IsValidHost(host) || !IsValidPort(port)) return std::nullopt;
  address.host = host;
  address.port = port;
  return address;
}

}  // namespace kp
