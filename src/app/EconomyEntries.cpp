// Where the app opens the slots and the store itself, until the main menu calls the same
// entries (SlotsScene, InAppValues): `--slots N` goes from the guest login straight to the
// slots, and back to the menu's stand-in.

#include <utility>

#include "app/App.h"
#include "app/AppWindow.h"
#include "platform/services/Services.h"

namespace kp {

void App::StartSlots(const std::filesystem::path& folder) {
  SlotsRunOptions options;
  static_cast<TableSessionOptions&>(options) = options_.autoplayOptions;
  options.dataFolder = folder;
  options.openSystemBrowser = !options_.headless;
  options.spins = options_.slots;
  options.autoplay = options_.autoplay;
  options.screenshot = options_.screenshotSlots;
  // Enough for the starting stake of the slots on an account the embedded server makes.
  options.startChips = 50'000'000;
  if (window_)
    options.saveScreenshot = [this](const std::filesystem::path& p) { return window_->SaveScreenshot(p); };
  if (!options_.autoplay)
    options.onMenu = [this] {
      slots_->Session().GetServices().alert->Show(
          "Teen Patti", "You are back at the menu.",
          AlertButton{"Slots", [this] { slots_->OpenSlots(); }},
          AlertButton{"Close", [this] { engine_->Quit(); }});
    };
  slots_ = std::make_unique<SlotsRun>(*engine_, *scenes_, *settings_, std::move(options));
  if (window_) window_->InstallServices(slots_->Session().GetServices());
  firstScene_ = TableSession::kWaitScene;
  slots_->Start();
}

}  // namespace kp
