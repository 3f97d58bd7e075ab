/*
 * Fills the main menu and answers its buttons. Start shows what the GameManager already holds and
 * sends the requests, whose answers later fill the table slots, the profile pictures and the
 * promotion. The popups that follow the table list wait for its answer, so the booted-out notice
 * can hold back the offers. Update runs the bonus countdown and writes it back to the GameManager.
 * Since an answer can arrive after the menu is gone, callbacks check an element reference, are
 * cancelled in OnDestroy or do without the menu altogether.
 */
#include "lobby/FillMainMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "lobby/BonusPanel.h"
#include "backend/URL.h"
#include "lobby/LobbyRequests.h"
#include "lobby/OpenClosePopup.h"
#include "lobby/Settings.h"
#include "lobby/UpdateProfileData.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Picture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"
#include "platform/services/SocialLogin.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "wire/TableData.h"

namespace kp {

namespace {

constexpr const char* kSocialPicturePath = "/me/picture?type=square&height=128&width=128";
constexpr const char* kBootedOutTitleHi = "h$a idya gya -";
constexpr const char* kBootedOutBodyHi = "ApnI bajI ims krne pr Aapkae $ebl se h$aya gya hW -";

// Looks at the first bytes alone, the PNG signature or the start of a JPEG, whatever type the
// server claims. Searching backwards from position 0 is a test for a prefix, so a body shorter
// than the signature, or an empty one, fails it.
bool IsPictureFile(const std::string& bytes) {
  return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 || bytes.rfind("\xFF\xD8\xFF", 0) == 0;
}

std::shared_ptr<Picture> MakePicture(std::string name, const std::string& bytes) {
  auto picture = std::make_shared<Picture>();
  picture->name = std::move(name);
  picture->bytes.assign(bytes.begin(), bytes.end());
  return picture;
}

// A code is letters and digits: nothing else typed reaches the server.
bool IsTableCode(const std::string& code) {
  // An empty code passes this test, so the caller checks for that case itself. The unsigned
  // parameter matters: isalnum is undefined for negative values, which a plain char can hold for
  // letters outside ASCII.
  return std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); });
}

void Open(OpenClosePopup* popup) {
  if (popup) popup->OpenPopup();
}

void Close(OpenClosePopup* popup) {
  if (popup) popup->ClosePopup();
}

}  // namespace

FillMainMenu::FillMainMenu(GameContext& context, MainMenuHooks hooks)
    : context_(context), hooks_(std::move(hooks)), random_(std::random_device{}()) {}

void FillMainMenu::Start() {
  GameManager& gm = *context_.gameManager;
  TableListing();
  // The counter is 1 while the promotion is still due; ShowPromotionalPicture raises it, so later
  // visits skip the request.
  if (gm.promotionalImageDisplay == 1) DisplayPromotionalImage();
  FillSettingsPanel();
  FillProfile();
  StartBonusCountdown();
  gm.LogMessage("Main Menu");
  if (gm.localPlayerChips <= kLowChips) PackageListing();
  if (hooks_.loadRewardedVideo) hooks_.loadRewardedVideo();
  RunEveryFrame([this] { Update(); });
}

void FillMainMenu::OnDestroy() {
  // The picture download is the callback that uses the menu without checking that it is alive, so
  // it has to be cancelled here.
  if (promotionDownload_) context_.http.Cancel(promotionDownload_);
}

void FillMainMenu::FillSettingsPanel() {
  GameManager& gm = *context_.gameManager;
  Settings* settings = gm.sCanvas;
  if (!settings) return;
  if (settings->settingsNameText) settings->settingsNameText->text = context_.url->TrimName(gm.localPlayerName);
  if (settings->settingsIDText) settings->settingsIDText->text = "ID : " + gm.id;
}

void FillMainMenu::FillProfile() {
  GameManager& gm = *context_.gameManager;
  RefreshChips();
  if (vipGO) vipGO->SetActive(gm.isVIP);
  if (profileNameText)
    profileNameText->text = URL::TrimNameForOthers(gm.localPlayerName, gm.isFacebookLogin, gm.tempName);
  // The name set above is the form for a social login; a guest's is replaced below by the plainly
  // trimmed one, and the button for changing it is hidden.
  if (gm.isFacebookLogin) return FillSocialProfile();
  if (nameChangeButton) nameChangeButton->Owner().SetActive(false);
  if (profileNameText) profileNameText->text = context_.url->TrimName(gm.localPlayerName);
  if (gm.sCanvas && gm.sCanvas->settingsProfileImage) {
    // The settings canvas is reached through the GameManager and can still carry a social picture,
    // so that is dropped before the guest's sprite goes in.
    gm.sCanvas->settingsProfileImage->picture.reset();
    gm.sCanvas->settingsProfileImage->sprite = profileSprite;
  }
}

void FillMainMenu::FillSocialProfile() {
  GameManager& gm = *context_.gameManager;
  if (nameChangeButton) nameChangeButton->Owner().SetActive(true);
  if (profileData) profileData->SelectStoredName(context_.url->TrimName(gm.localPlayerName), gm.tempName);
  // The picture may arrive after the scene has changed. The reference is captured by value and
  // tested before `this` is touched.
  ElementRef alive = Owner().Ref();
  context_.services.socialLogin->GraphGet(kSocialPicturePath, [this, alive](GraphResult result) {
    if (!alive || !result.error.empty()) return;
    ShowSocialPicture(result.image);
  });
}

void FillMainMenu::ShowSocialPicture(const std::vector<std::uint8_t>& bytes) {
  GameManager& gm = *context_.gameManager;
  auto picture = std::make_shared<Picture>();
  picture->name = "social-picture";
  picture->bytes = bytes;
  if (gm.sCanvas && gm.sCanvas->settingsProfileImage) gm.sCanvas->settingsProfileImage->picture = picture;
  if (initialProfileImage) initialProfileImage->picture = picture;
  // "-1" means that no picture of the game was chosen. Then the social picture becomes the profile
  // picture as well; otherwise the chosen one is loaded for the profile, and the social one
  // appears only in the settings and as the initial picture.
  if (gm.tempImage != "-1") {
    if (profileData) profileData->SelectStoredPicture(gm.tempImage);
    if (profileImage) gm.LoadImagesCO(*profileImage, gm.tempImage);
    return;
  }
  if (profileImage) profileImage->picture = picture;
  if (profileData) profileData->SelectStoredPicture("-1");
}

void FillMainMenu::StartBonusCountdown() {
  const float last = context_.gameManager->lastbonusTime;
  // The stored value equals the full interval when no countdown runs, and then the timer is 0 and
  // the bonus shows as ready. Anything else is taken as the seconds left.
  startBonusTimer = last != kBonusInterval;
  bonusTimer = startBonusTimer ? last : 0.f;
}

// Reads the totals and the remaining time again after they were changed elsewhere. A daily claim,
// for example, leaves 14399 in the global state, and the countdown starts from that.
void FillMainMenu::ShowTotalsAndCountdown() {
  RefreshChips();
  StartBonusCountdown();
}

void FillMainMenu::Update() {
  if (startBonusTimer && bonusTimer > 0) {
    bonusTimer -= context_.engine.DeltaTime();
    context_.gameManager->lastbonusTime = bonusTimer;
  }
  ShowBonusState();
}

// The hours wrap at a day, as the countdown never shows more than the bonus interval. The
// label changes once a second at most.
void FillMainMenu::ShowBonusState() {
  const bool counting = startBonusTimer && bonusTimer > 0;
  // -1 stands for the ready state, which no countdown second can equal. With 3725.9 s left,
  // `shown` is 3725 and the label reads "01h:02m:05s"; the frames until 3724.9 or so return early.
  // In the last second `shown` is 0 while the button is still off.
  const long long shown = counting ? static_cast<long long>(bonusTimer) : -1;
  if (shown == shownBonusSecond_) return;
  shownBonusSecond_ = shown;
  if (bonusTimerButton) bonusTimerButton->interactable = !counting;
  if (!bonusTimerText) return;
  if (!counting) return context_.gameManager->LanguageConverter(*bonusTimerText, "bons", "Bonus");
  bonusTimerText->text = BonusPanel::Countdown(static_cast<float>(shown));
}

void FillMainMenu::TableListing() {
  URL& url = *context_.url;
  ElementRef alive = Owner().Ref();
  const std::string request = URL::RequestJson({{"playerId", context_.gameManager->localPlayerID}});
  url.GetRecord<TableData>(url.TABLE_LIST, request, [this, alive](const TableData& answer) {
    if (!alive) return;
    // Just the slots depend on success. AfterTableList runs for a refused list too, as it takes
    // down the loading screen and shows the popups.
    if (answer.IsSuccess()) FillSlots(answer.response);
    AfterTableList();
  }, LobbyRequest("TABLE_LIST "));
}

// Amounts beyond a kind's slots are left out; an amount that is no whole number leaves its slot
// hidden, so that nothing the server sends can be tapped without being understood.
void FillMainMenu::FillSlots(const std::vector<TableDataResponse>& kinds) {
  for (const TableDataResponse& kind : kinds) {
    const auto type = GetBootAmount::KindOf(kind.type);
    // A kind this build does not know is skipped, and the others are still filled.
    if (!type) continue;
    std::vector<GetBootAmount*>& slots = BootAmountList(*type);
    // Amount j belongs to slot j, and a bad one does not move the rest up: "100", "x", "500" fill
    // slots 0 and 2 and leave slot 1 alone.
    for (std::size_t j = 0; j < kind.bootAmount.size() && j < slots.size(); ++j) {
      GetBootAmount& slot = *slots[j];
      const auto amount = WholeNumber(kind.bootAmount[j]);
      if (!amount || *amount <= 0) {
        context_.url->DebugPrint("boot amount not a number: " + kind.bootAmount[j]);
        continue;
      }
      // The slot keeps the server's own text, and the shortened form goes to the label only, so no
      // digits are lost.
      slot.bootAmount = kind.bootAmount[j];
      if (slot.bootAmountText) slot.bootAmountText->text = NumberFormat::FormatNumber(*amount);
      slot.Owner().SetActive(true);
      // Comes after the amount is stored, so the lock is worked out with the new amount in place.
      slot.RefreshLock();
    }
  }
}

void FillMainMenu::AfterTableList() {
  if (LoadingCanvas* loading = context_.gameManager->loadingCanvas) loading->LoadingState(false, false);
  // One popup at a time: the notice of having been sent away comes before any offer.
  if (ShowBootedOut()) return;
  ShowVipPrompt();
}

void FillMainMenu::ShowVipPrompt() {
  GameManager& gm = *context_.gameManager;
  if (gm.VipDetails != 0) {
    // The draw gives 0 to 4, and both 0 and 4 leave no remainder, so the deals open in 2 of 5
    // visits. A VIP sees the details popup only when `VipDetails` is 0.
    if (std::uniform_int_distribution<int>(0, 4)(random_) % 4 == 0) OpenDealsMenu();
  } else if (gm.isVIP) {
    Open(vipDetailsGO);
  }
}

// Tells the caller whether the notice is up, so that it can hold back the offers. The flag itself
// is left as it is here.
bool FillMainMenu::ShowBootedOut() {
  GameManager& gm = *context_.gameManager;
  if (!gm.isBootedOut) {
    Close(bootedOutPopup);
    return false;
  }
  if (bootedOutBody) gm.LanguageConverter(*bootedOutBody, kBootedOutBodyHi, gm.bootedOutBody);
  if (bootedOutTitle) gm.LanguageConverter(*bootedOutTitle, kBootedOutTitleHi, gm.bootedOutTitle);
  Open(bootedOutPopup);
  return true;
}

void FillMainMenu::DisplayPromotionalImage() {
  // Closed until the picture is there. Two steps follow, the record with the link and the
  // picture's address, then the picture itself, and a failure in either leaves the popup closed.
  Close(promotionalPopup);
  URL& url = *context_.url;
  ElementRef alive = Owner().Ref();
  url.GetRecord<PlayerData>(url.PROMOTIONAL_IMAGE, "", [this, alive](const PlayerData& answer) {
    if (!alive || !answer.IsSuccess()) return;
    promotionalURLString = answer.response.promotionalURLString;
    promotionDownload_ = context_.http.GetBytes(answer.response.imageUrl, {}, [this](const HttpResult& r) {
      // The download is over, so its id is cleared first and OnDestroy has nothing left to cancel.
      promotionDownload_ = 0;
      if (!r.ok) return context_.url->DebugPrint("promotional picture: " + r.reason);
      ShowPromotionalPicture(r.body);
    });
  });
}

// A download that is no picture counts as failed: the next visit of the menu tries again.
void FillMainMenu::ShowPromotionalPicture(const std::string& bytes) {
  if (!IsPictureFile(bytes)) return context_.url->DebugPrint("promotional picture: not a picture");
  if (promotionalImage) promotionalImage->picture = MakePicture("promotion", bytes);
  Open(promotionalPopup);
  // Counted only once a picture was shown; a failed download leaves the counter at 1.
  ++context_.gameManager->promotionalImageDisplay;
}

void FillMainMenu::ClickPromotionalImage() {
  if (!promotionalURLString.empty()) context_.services.browser->Open(promotionalURLString);
}

void FillMainMenu::RefreshChips() {
  const GameManager& gm = *context_.gameManager;
  if (profileChipsText) profileChipsText->text = NumberFormat::FormatNumberOnTable(gm.localPlayerChips);
  if (profileForceSideshowText)
    profileForceSideshowText->text = NumberFormat::FormatNumberOnTable(gm.localPlayerForceSideshow);
}

// Runs an action that belongs to another part of the menu. A hook that was not set is no error:
// the player gets a toast instead.
void FillMainMenu::CallHook(const std::function<void()>& hook) {
  if (hook) return hook();
  context_.gameManager->ShowToast("Coming soon!", false);
}

void FillMainMenu::PackageListing() { CallHook(hooks_.packageListing); }
void FillMainMenu::OpenDealsMenu() { CallHook(hooks_.dealsListing); }
void FillMainMenu::DailyBonus() { CallHook(hooks_.dailyBonus); }
void FillMainMenu::ShowRewardedVideo() { CallHook(hooks_.showRewardedVideo); }
void FillMainMenu::OpenWatchAdsPopup() { Open(watchAdsPopup); }
void FillMainMenu::CloseWatchAdsPopup() { Close(watchAdsPopup); }

void FillMainMenu::JoinPrivateTableButton() {
  GameManager& gm = *context_.gameManager;
  LoadingCanvas* loading = gm.loadingCanvas;
  if (loading) loading->LoadingState(true, false);
  // A menu without the input field behaves like an empty code, and both rejections take the
  // loading screen down again without sending a request.
  const std::string code = privateTableIF ? privateTableIF->Text() : "";
  if (code.empty() || !IsTableCode(code)) {
    gm.ShowToast(code.empty() ? "Please enter code..." : "Please enter a valid code.", true);
    if (loading) loading->LoadingState(false, false);
    return;
  }
  URL& url = *context_.url;
  // The answer works on the context and not on the menu, so it needs no alive check: joining goes
  // on even if the menu has been closed in the meantime. The context has to outlive the request.
  GameContext& context = context_;
  const std::string request = URL::RequestJson({{"playerId", gm.localPlayerID}, {"code", code}});
  url.GetRecord<SocketData>(url.PRIVATE_TABLE_JOIN, request, [&context](const SocketData& answer) {
    GameManager& gm = *context.gameManager;
    if (!answer.IsSuccess()) {
      gm.ShowToast(answer.popupMessageBody, true);
      if (gm.loadingCanvas) gm.loadingCanvas->LoadingState(false, false);
      return;
    }
    // The address and table id are stored before the scene is loaded, so they are in place when
    // the table scene starts. The loading screen stays up on this path, unlike after a refusal.
    gm.host = answer.response.host;
    gm.port = answer.response.port;
    gm.tbid = answer.response.tbid;
    context.scenes.Load(context.url->TABLE_SCENE);
  });
}

void FillMainMenu::OpenSettingsPanel() { context_.gameManager->OpenSettingCanvas(); }

void FillMainMenu::OpenSlotsScene() {
  context_.PlaySound("click");
  const std::string& slots = context_.url->SLOTS_SCENE;
  // Checked before the loading screen goes up, so a build without this scene shows the toast and
  // leaves the menu usable.
  if (!context_.scenes.IsRegistered(slots)) return context_.gameManager->ShowToast("Coming soon!", false);
  if (LoadingCanvas* loading = context_.gameManager->loadingCanvas) loading->LoadingState(true, false);
  context_.scenes.Load(slots);
}

void FillMainMenu::OpenExitPopup() { Open(exitPopup); }
void FillMainMenu::ExitGame() { context_.engine.Quit(); }

// One press undoes one layer: the settings first, then the open popup that stands last in
// `popups`, and the exit question when nothing is open. With two popups open, the later entry
// closes on the first press and the earlier one on the second, so the order of that list decides
// which counts as on top.
void FillMainMenu::OnBackKey() {
  GameManager& gm = *context_.gameManager;
  if (gm.settingCanvas && gm.settingCanvas->ActiveSelf()) return gm.CloseSettingCanvas();
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if ((*it)->IsOpen()) return (*it)->ClosePopup();
  OpenExitPopup();
}

}  // namespace kp
