#pragma once
// The global state of the game: the player's identity and balance, the table to join, the
// connection flags, the shared companions (payload cipher, chip formatter, loading overlay,
// store, settings panel, login controller) and the shared operations: toasts with their guard,
// the Hindi/English text switch, analytics events, the chip-counting animation, cached profile
// pictures, and the start-up services with the account check every 5 seconds.
//
// One per GameContext (GameContext::MakeGameManager): made with the first scene, it lives as
// long as the context; a later Make returns the same one. Its timers (the toast guard, the
// account check) are its own and end with it; a chip count belongs to the label it counts on.
// Everything runs on the main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TaskOwner.h"
#include "platform/crypto/EncDec.h"
#include "format/NumberFormat.h"

namespace kp {

class GameContext;
class Label;
class Image;
class ViewElement;
class LoadingCanvas;
class InAppValues;
class Settings;
class LoginManager;

// The values a scene gives the global state when it creates it.
struct GameManagerSettings {
  std::string versionNumber;
  std::string pushAppId;
  bool isDebuging = false;
  std::string hindiFont;           // rich-text labels
  std::string englishFont;
  std::string defaulthindiFont;    // plain labels
  std::string defaultenglishFont;
  std::vector<std::string> profileDummyImages;
  ViewElement* settingCanvas = nullptr;
};

class GameManager : public TaskOwner {
 public:
  // The companions are made: the cipher from the deployment's key and IV (CipherConfigError
  // for a key or IV of the wrong size) and the loading overlay on `home`.
  GameManager(GameContext& context, const GameManagerSettings& settings, ViewElement& home);
  ~GameManager() override;

  // Called once by the context right after making it: initialises the social-login service and
  // asks the platform for 60 frames a second and a screen that never sleeps.
  void Awake();

  // After every object of the first scene is alive: ads, the consent revocation one second
  // later, the account check every 5 seconds (first in 5 s), push notifications and their
  // permission, the promotional picture flag, the phone-state permission. Runs once; later
  // calls do nothing.
  void Start();

  std::string versionNumber;
  std::string pushAppId;
  bool isDebuging = false;
  std::string host, port, tbid;
  std::string type, tblBootedAmount;
  bool isSocketConnectedToServer = false;
  double internetSpeed = 0;
  bool isConnectedToInternet = true;
  std::string hindiFont, englishFont;
  std::string defaulthindiFont, defaultenglishFont;
  std::string localPlayerName;
  std::string id;
  std::string localPlayerID;
  std::string tempImage;
  std::string tempName;
  std::string fbChips;
  bool isBlind = false;
  bool isVIP = false;
  std::int64_t localPlayerChips = 0;
  std::int64_t localPlayerForceSideshow = 0;
  std::int64_t localPlayerPosition = 0, tempLocalPlayerPosition = 0;
  std::string pushNotificationID = "0";
  float lastbonusTime = 0;
  std::int64_t forceDeduct = 0;
  bool isFacebookLogin = false;
  bool isSwitchingTable = false;
  std::int64_t maxSlotsChaalAmount = 0;
  std::string slotPair, slotTrail, slotPureSeq, slotSeq, slotColor;
  bool isBootedOut = false;
  std::string bootedOutTitle, bootedOutBody;
  std::int32_t VipDetails = 0;
  std::string pinkyURL;
  std::int32_t promotionalImageDisplay = 1;
  bool canDoAutoLogin = false;
  std::vector<std::string> profileDummyImages;
  std::string secondPlayerNameForGifts;
  float chipCountDuration = 1;
  std::int64_t tempTotalAmountOnTable = 0;
  ViewElement* settingCanvas = nullptr;
  NumberFormat format;
  LoadingCanvas* loadingCanvas = nullptr;
  InAppValues* inAppValuesCanvas = nullptr;  // set by the store when it comes alive
  Settings* sCanvas = nullptr;               // set by the settings panel
  LoginManager* loginManager = nullptr;      // set by the login controller
  std::unique_ptr<EncDec> security;
  bool canDeviceCheck = false;

  // Shows `message` unless the guard of the last shown toast runs (2 s short, 3 s long);
  // a message asked for during the guard is dropped, not queued.
  void ShowToast(std::string_view message, bool isLongToast);
  // The Hindi text and Hindi font when the store's "Language" is 1, else the English text with
  // the font left alone. A rich-text label takes `hindiFont`, a plain one `defaulthindiFont`.
  void LanguageConverter(Label& label, std::string_view hindi, std::string_view english) const;
  // An analytics event named `message`, through the analytics wrapper when it exists.
  void LogMessage(std::string_view message) const;
  void ResetGameManagerAfterEveryGame();
  void OpenSettingCanvas();
  void CloseSettingCanvas();

  // Counts `label` from `prev` to `target` over chipCountDuration seconds, one step a frame,
  // in the table form; at the end shows `target` exactly and stores it in
  // tempTotalAmountOnTable. The task belongs to the label's element. `amount` has no effect.
  void CountChips(std::int64_t prev, std::int64_t target, Label& label, std::int64_t amount = 0);
  // The same in the compact form, leaving tempTotalAmountOnTable alone.
  void CountChipsSinglePlayer(std::int64_t prev, std::int64_t target, Label& label);

  // One run of the account check (the timer runs it every 5 seconds).
  void CheckDeviceConnection();

  // The cached profile picture of `index` (decimal text): <data folder>/profile_image_<23 -
  // index>.png. Empty when `index` is not a whole number, so that text from the server can
  // never name a file outside the data folder.
  std::filesystem::path ImageName(std::string_view index) const;
  // Shows the cached picture of `index` on `image` when the file is a PNG or JPEG/JFIF; else
  // leaves `image` as it was. Returns whether the picture was put on.
  bool LoadImagesCO(Image& image, std::string_view index);

  // Copies the push service's current subscription id into pushNotificationID.
  void getNotificationToken();

  GameContext& Context() const { return context_; }

 private:
  void InitSocialLogin();
  void StartPushNotifications();
  void HandleDeviceAnswer(const std::string& json);

  GameContext& context_;
  std::unique_ptr<LoadingCanvas> ownedLoadingCanvas_;
  bool started_ = false;
};

}  // namespace kp
