#pragma once
// Runtime permissions, by their full platform names. Owned by the Services bundle.

#include <string_view>

namespace kp {

inline constexpr std::string_view kReadPhoneStatePermission = "android.permission.READ_PHONE_STATE";

class Permissions {
 public:
  virtual ~Permissions() = default;
  virtual bool Has(std::string_view permission) const = 0;
  virtual void Request(std::string_view permission) = 0;
};

}  // namespace kp
