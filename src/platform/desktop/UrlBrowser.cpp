#include "platform/desktop/UrlBrowser.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace kp {

bool OpenWithSdl(const std::string& address) {
  if (SDL_OpenURL(address.c_str()) == 0) return true;
  spdlog::warn("browser: the system could not open the address: {}", SDL_GetError());
  return false;
}

UrlBrowser::UrlBrowser(OpenUrl open) : open_(std::move(open)) {}

bool UrlBrowser::Open(std::string_view address) {
  if (!IsOpenableAddress(address)) {
    // The address may come from the server: it is not written out whole.
    spdlog::warn("browser: refused an address that is not http, https or mailto ({} bytes)",
                 address.size());
    return false;
  }
  spdlog::info("browser: {}", LoggedAddress(address));
  return open_ && open_(std::string(address));
}

}  // namespace kp
