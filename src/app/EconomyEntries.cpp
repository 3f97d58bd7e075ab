// Where the app opens the slots and the store itself, until the main menu calls the same
// entries (SlotsScene, InAppValues): `--slots N` goes from the guest login straight to the
// slots, and back to the menu's stand-in; the session installs the store layer and the store,
// and the table's Store button opens the store's package list.

#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>

#include "app/App.h"
#include "app/AppWindow.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "format/NumberFormat.h"
#include "format/WholeNumber.h"
#include "lobby/InAppValues.h"
#include "lobby/SponsorCardAds.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Label.h"
#include "platform/services/Services.h"
#include "platform/services/StorePurchases.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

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

// The package list as the player sees it once the store has its prices, then the dialog that
// asks to confirm a tap on its first package (left unanswered): each saved a few frames after
// it is shown, the second beside the first as NAME-confirm.png.
void App::ScreenshotStore() {
  if (options_.screenshotStore.empty() || !window_) return;
  storeWatch_ = engine_->AddUpdate([this, step = 0, frames = 0]() mutable {
    InAppValues* store = session_->Context().gameManager->inAppValuesCanvas;
    if (step > 2 || !store || !store->IsInitialized() ||
        session_->Context().gameManager->localPlayerID.empty())
      return;
    if (step == 0) {
      step = 1;
      return store->PackageListing();
    }
    if (!store->inAppGO->ActiveSelf() || ++frames < 10) return;
    std::filesystem::path file = options_.screenshotStore;
    if (step == 2) file.replace_filename(file.stem().string() + "-confirm" + file.extension().string());
    if (window_->SaveScreenshot(file)) std::printf("screenshot %s\n", file.string().c_str());
    std::fflush(stdout);
    if (step++ == 1) store->inAppObjects.front().buyButton->Click();
    frames = 0;
  });
}

}  // namespace kp

namespace kp {

namespace {

// The player confirms a purchase in the window's dialog; nothing is bought without it.
StorePurchases::Confirm AskThePlayer(Services& services) {
  return [&services](const Product& product, std::function<void(bool)> answer) {
    services.alert->Show("Confirm your purchase",
                         "Buy " + product.id + " for " + product.localizedPriceString + "?",
                         AlertButton{"Buy", [answer] { answer(true); }},
                         AlertButton{"Cancel", [answer] { answer(false); }});
  };
}

// What a package bought at the table changes there: the local seat's chips, and the moves
// those chips now cover.
void ShowChipsAtTable(const TableSceneView& view, GameManager& gm, std::int64_t chips) {
  PlayerElements& me = *view.players->_players[GetPlayersWithPosition::kLocalSeat].pController->pElements;
  TableElements& t = *view.tableElements;
  me.chips = std::to_string(chips);
  if (me.chipsText) me.chipsText->text = NumberFormat::FormatNumber(chips);
  const std::int64_t amount = WholeNumber(me.amount).value_or(0);
  auto usable = [](Button* b, CanvasGroup* input) {
    if (b) b->interactable = true;
    if (input) input->interactable = input->blocksRaycasts = true;
  };
  if (chips < amount) return;
  usable(t.chaalButton, t.chaalButtonEvent);
  usable(t.showButton, t.showButtonEvent);
  if (gm.localPlayerForceSideshow >= gm.forceDeduct) usable(t.forcesideshowButton, t.forcesideshowButtonEvent);
  if (chips >= 2 * amount) {
    if (t.increaseButton) t.increaseButton->interactable = true;
    if (t.decreaseButton) t.decreaseButton->interactable = false;
  }
}

}  // namespace

// The store layer and the sponsor card stand for the platform's purchase and ad services.
void TableSession::InstallStore() {
  services_->ads = std::make_unique<SponsorCardAds>(engine_, scenes_);
  services_->ads->Initialize();
  services_->purchases =
      std::make_unique<StorePurchases>(*http_, deployment_.StoreService(), AskThePlayer(*services_));
  store_ = std::make_unique<InAppValues>(*context_, options_.dataFolder / "purchases");
  store_->Start();
}

// The table's Store button opens the package list of the one store.
void TableSession::ConnectStoreToTable(const TableSceneView& view) {
  GameManager& gm = *context_->gameManager;
  InAppValues* store = gm.inAppValuesCanvas;
  if (!store) return;
  view.tableElements->openInApp = [store] { store->PackageListing(); };
  store->onTableChips = [this, &gm](std::int64_t chips) {
    if (view_) ShowChipsAtTable(*view_, gm, chips);
  };
}

}  // namespace kp
