#pragma once
// The platform's share sheet and direct sharing to one installed app. Calls return at once;
// the result arrives later on the main thread. Owned by the Services bundle.

#include <functional>
#include <string>
#include <string_view>

namespace kp {

enum class ShareResult { Shared, NotShared, Unknown };

std::string_view ShareResultName(ShareResult result);

class ShareSheet {
 public:
  using Callback = std::function<void(ShareResult result, std::string selectedApp)>;
  virtual ~ShareSheet() = default;
  // An empty subject means none.
  virtual void Share(std::string subject, std::string text, Callback onResult) = 0;
  virtual bool HasTarget(std::string_view appPackage) const = 0;
  virtual void ShareTo(std::string_view appPackage, std::string text, Callback onResult) = 0;
};

}  // namespace kp
