#include "platform/desktop/WindowServices.h"

#include <memory>

#include "platform/desktop/ExternalWebView.h"
#include "platform/desktop/WindowAlert.h"
#include "platform/desktop/WindowToast.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"

namespace kp {

ViewElement& InstallWindowServices(Services& services, ViewElement& persistentRoot,
                                   WindowServiceOptions options) {
  ViewElement& layer = persistentRoot.CreateChild("WindowServices");
  layer.SetSize({1280.f, 720.f});
  // The alert under the toast: a toast raised by an alert's button stays readable over the next.
  auto alert = std::make_unique<WindowAlert>(layer);
  auto toast = std::make_unique<WindowToast>(layer);
  services.share =
      std::make_unique<ClipboardShareSheet>(*toast, layer, std::move(options.copyToClipboard));
  services.browser = std::make_unique<UrlBrowser>(std::move(options.openUrl));
  // The web views made so far opened through the browser just replaced: new ones use this one.
  Browser* browser = services.browser.get();
  services.createWebView = [browser] { return std::make_unique<ExternalWebView>(*browser); };
  services.alert = std::move(alert);
  services.toast = std::move(toast);
  return layer;
}

}  // namespace kp
