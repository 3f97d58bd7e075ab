#pragma once
// The main menu's controller: fills the profile header (name, picture, chips and force side
// shows, VIP badge) from the global state, asks the server for the boot amounts on offer
// ("tableList") and fills the slots of each kind of table, shows the promotional picture once
// per app run, counts the daily bonus down, and after each table list opens the VIP prompt and
// the booted-out notice. Its buttons' operations are the menu's entry points.
//
// A component of the menu scene's root; its fields point into that scene's tree (set by the
// scene's builder) and die with it. Answers that arrive after the scene ended are dropped.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lobby/GetBootAmount.h"
#include "lobby/MainMenuHooks.h"
#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class Button;
class GameContext;
class Image;
class InputField;
class Label;
class OpenClosePopup;
class UpdateProfileData;
class ViewElement;

class FillMainMenu : public Component {
 public:
  // Bonus interval of the daily bonus; the value itself marks that no countdown runs.
  static constexpr float kBonusInterval = 14400.f;  // as BonusPanel::kInterval
  // At or below this many chips the menu opens the store's packages on entry.
  static constexpr std::int64_t kLowChips = 500;

  FillMainMenu(GameContext& context, MainMenuHooks hooks);

  // The steps when the scene starts, then the ad request. Call once the tree is complete.
  void Start();
  void OnDestroy() override;

  // The entry points (bound to the menu's buttons).
  void PackageListing();
  void OpenDealsMenu();
  void DailyBonus();
  void ShowRewardedVideo();
  void OpenWatchAdsPopup();
  void CloseWatchAdsPopup();
  void JoinPrivateTableButton();
  void ClickPromotionalImage();
  void OpenSettingsPanel();
  void OpenSlotsScene();
  void OpenExitPopup();
  void ExitGame();
  // The back key: closes the settings panel or the topmost open popup of the menu, else opens
  // the exit popup.
  void OnBackKey();


  void TableListing();
  void DisplayPromotionalImage();
  // After a bonus was claimed elsewhere: the header's totals and the countdown again from the
  // global state.
  void ShowTotalsAndCountdown();

  std::vector<GetBootAmount*>& BootAmountList(GetBootAmount::GameType type) {
    return bootAmountLists[static_cast<std::size_t>(type)];
  }

  Label* profileNameText = nullptr;
  Label* profileChipsText = nullptr;
  Label* profileForceSideshowText = nullptr;
  Image* profileImage = nullptr;
  Image* initialProfileImage = nullptr;
  std::string profileSprite = "avatar:default";
  Button* nameChangeButton = nullptr;
  UpdateProfileData* profileData = nullptr;
  ViewElement* vipGO = nullptr;
  Label* bonusTimerText = nullptr;
  Button* bonusTimerButton = nullptr;
  Label* rewardText = nullptr;
  Label* forceSideShowText = nullptr;
  Label* videoChipsReward = nullptr;
  Label* videoForceReward = nullptr;
  OpenClosePopup* bonusOpenGO = nullptr;
  OpenClosePopup* videoSeenGO = nullptr;
  OpenClosePopup* watchAdsPopup = nullptr;
  OpenClosePopup* exitPopup = nullptr;
  OpenClosePopup* promotionalPopup = nullptr;
  Image* promotionalImage = nullptr;
  std::string promotionalURLString;
  OpenClosePopup* vipDetailsGO = nullptr;
  OpenClosePopup* bootedOutPopup = nullptr;
  Label* bootedOutTitle = nullptr;
  Label* bootedOutBody = nullptr;
  // By GameType: the limit ("play now"), no-limit, private, tournament and the two variation
  // lists of slots.
  std::array<std::vector<GetBootAmount*>, GetBootAmount::kGameTypes> bootAmountLists;
  InputField* privateTableIF = nullptr;
  std::int64_t privateTableBootAmount = 0;
  float bonusTimer = 0;
  bool startBonusTimer = false;
  // Every popup of the menu in draw order, for the back key.
  std::vector<OpenClosePopup*> popups;

 private:
  void FillSettingsPanel();
  void FillProfile();
  void FillSocialProfile();
  void ShowSocialPicture(const std::vector<std::uint8_t>& picture);
  void StartBonusCountdown();
  void Update();
  void ShowBonusState();
  void FillSlots(const std::vector<struct TableDataResponse>& kinds);
  void AfterTableList();
  void ShowVipPrompt();
  bool ShowBootedOut();
  void ShowPromotionalPicture(const std::string& bytes);
  void RefreshChips();
  void CallHook(const std::function<void()>& hook);

  GameContext& context_;
  MainMenuHooks hooks_;
  std::mt19937 random_;
  HttpRequestId promotionDownload_ = 0;
  long long shownBonusSecond_ = -2;  // whole seconds on the label; -1 "Bonus", -2 nothing yet
};

}  // namespace kp
