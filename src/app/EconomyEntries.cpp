// Where the app meets the economy: `--slots N` walks the road to the menu and takes its Slots
// button; the session installs the store layer and the store, hands the menu's store and bonus
// entries to them, and the table's Store button opens the store's package list.

#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>

#include "app/App.h"
#include "app/AppWindow.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "format/NumberFormat.h"
#include "format/WholeNumber.h"
#include "lobby/BonusPanel.h"
#include "lobby/FillMainMenu.h"
#include "lobby/InAppValues.h"
#include "lobby/OpenClosePopup.h"
#include "lobby/SponsorCardAds.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Label.h"
#include "platform/scene/PopupStack.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Services.h"
#include "platform/services/StorePurchases.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {

void App::StartSlots(const std::filesystem::path& folder) {
  SlotsRunOptions options;
  static_cast<AutoplayOptions&>(options) = options_.autoplayOptions;
  options.dataFolder = folder;
  options.openSystemBrowser = !options_.headless;
  options.spins = options_.slots;
  options.autoplay = options_.autoplay;
  options.screenshot = options_.screenshotSlots;
  options.startChips = kSlotsStartChips;
  if (window_)
    options.saveScreenshot = [this](const std::filesystem::path& p) { return window_->SaveScreenshot(p); };
  slots_ = std::make_unique<SlotsRun>(*engine_, *scenes_, *settings_, std::move(options));
  if (window_) window_->InstallServices(slots_->Session().GetServices());
  firstScene_ = TableSession::kFirstScene;
  slots_->Start();
}

// The package list as the player sees it once the store has its prices, opened over a menu
// that has stood for two seconds with no popup open (its own popups come and go first), then
// the dialog that asks to confirm a tap on its first package (left unanswered): each saved a
// few frames after it is shown, the second beside the first as NAME-confirm.png.
void App::ScreenshotStore() {
  if (options_.screenshotStore.empty() || !window_) return;
  storeWatch_ = engine_->AddUpdate([this, step = 0, frames = 0, idleSince = -1.0]() mutable {
    GameContext& context = session_->Context();
    InAppValues* store = context.gameManager->inAppValuesCanvas;
    if (step > 2 || !store || !store->IsInitialized()) return;
    if (step == 0) {
      const bool idle = scenes_->ActiveName() == context.url->MAIN_MENU_SCENE &&
                        !scenes_->LoadPending() && !scenes_->Popups().Topmost();
      if (!idle) idleSince = -1;
      else if (idleSince < 0) idleSince = engine_->UnscaledTime();
      if (!idle || engine_->UnscaledTime() - idleSince < 2) return;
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

// The menu's entries that its owner left empty: the store's listings, the menu's bonuses.
MainMenuHooks TableSession::EconomyHooks(MainMenuHooks given) {
  auto orElse = [](std::function<void()>& hook, std::function<void()> ours) {
    if (!hook) hook = std::move(ours);
  };
  orElse(given.packageListing, [this] { if (store_) store_->PackageListing(); });
  orElse(given.dealsListing, [this] { if (store_) store_->DealsListing(); });
  orElse(given.dailyBonus, [this] { if (bonus_) bonus_->DailyBonus(); });
  orElse(given.showRewardedVideo, [this] { if (bonus_) bonus_->ShowRewardedVideo(); });
  orElse(given.loadRewardedVideo, [this] { services_->ads->Load(); });
  return given;
}

// The bonuses claim and reward through the menu's own countdown, result popups and header: the
// panel has no button or popup of its own here, so the menu shows one of each.
void TableSession::ConnectBonusToMenu(const MainMenuView& view) {
  FillMainMenu& menu = *view.menu;
  BonusPanel& bonus = view.root->AddComponent<BonusPanel>(*context_);
  bonus.rewardText = menu.rewardText;
  bonus.forceSideShowText = menu.forceSideShowText;
  bonus.videoChipsReward = menu.videoChipsReward;
  bonus.videoForceReward = menu.videoForceReward;
  if (menu.bonusOpenGO) bonus.bonusOpenGO = &menu.bonusOpenGO->Owner();
  if (menu.videoSeenGO) bonus.videoSeenGO = &menu.videoSeenGO->Owner();
  bonus.onTotalsChanged = [&menu](std::int64_t, std::int64_t) { menu.ShowTotalsAndCountdown(); };
  bonus_ = &bonus;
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
