#pragma once
// The system browser and mail app. Only http, https and mailto addresses are ever handed to
// the system: anything else (file:, javascript:, intent:, a bare path) is refused, because
// addresses can come from the server. Owned by the Services bundle.

#include <string_view>

namespace kp {

// True for "http://", "https://" (with a host) and "mailto:" addresses without control
// characters or blanks; scheme letters in any case.
bool IsOpenableAddress(std::string_view address);
// The same, but http and https only (the web view and live pages never open mail).
bool IsWebAddress(std::string_view address);

// What a log may show of an address: all before its query, which may carry a sign-in request's
// state or a mail's device id.
std::string_view LoggedAddress(std::string_view address);

class Browser {
 public:
  virtual ~Browser() = default;
  // Returns false (and opens nothing) for an address IsOpenableAddress refuses.
  virtual bool Open(std::string_view address) = 0;
};

}  // namespace kp
