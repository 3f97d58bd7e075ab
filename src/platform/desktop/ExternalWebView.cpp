/*
 * Remembers the last accepted address and opens it on Show; a failed open is tried again on the
 * next Show.
 */
#include "platform/desktop/ExternalWebView.h"

#include "platform/services/Browser.h"

namespace kp {

bool ExternalWebView::Load(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  address_ = address;
  opened_ = false;
  return true;
}

void ExternalWebView::Show(float) {
  if (!opened_ && !address_.empty()) opened_ = browser_.Open(address_);
  shown_ = true;
}

}  // namespace kp
