/*
 * Gives each share result its name; a value outside the enum also reads "Unknown".
 */
#include "platform/services/ShareSheet.h"

namespace kp {

std::string_view ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::Shared: return "Shared";
    case ShareResult::NotShared: return "NotShared";
    case ShareResult::Unknown: break;
  }
  return "Unknown";
}

}  // namespace kp
