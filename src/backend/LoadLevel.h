#pragma once
// The loading scene's controller: brings the picture cache up to date with the server's list
// (one download at a time, the bar showing its progress), checks the version (a differing one
// stops at the update prompt) and the maintenance mode (a countdown, no way further), fills the
// bar through its four texts and opens the language choice on a first run, else the login.
//
// A component of the loading scene; its views are elements of that scene and it ends with it.
// Its timed retries belong to its element. Main thread only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "backend/PictureCache.h"
#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Label;
class Slider;
class ViewElement;

class LoadLevel : public Component {
 public:
  explicit LoadLevel(GameContext& context);
  ~LoadLevel() override;

  // Scene settings and views, set by the scene before Begin().
  float timer = 5.f;
  Slider* loadingSlider = nullptr;
  Label* loadingText = nullptr;
  Label* versionText = nullptr;
  ViewElement* upgradeGO = nullptr;
  ViewElement* maintenanceGO = nullptr;
  Label* defaultmaintenanceText = nullptr;
  Label* maintenanceText = nullptr;

  bool canIncreaseSlider = false;
  bool isGameInMaintenance = false;
  double maintenanceTimeRemaining = 0;
  bool isImagesDownloaded = false;
  bool downloadStarted = false;
  bool canReadResponsesFromImageQueue = false;
  std::deque<std::string> downloadImagesQueue;
  HttpRequestId wr = 0;
  std::int32_t imgCounter = 0;
  std::int32_t downloadedImageLength = 0;

  // The scene's start: version text, first status text, the picture list asked for.
  void Begin();

  // "01h : 02m : 05s": the hours of the day (whole days dropped), minutes and whole seconds;
  // a negative, huge or not-a-number time shows as zero or within the day, never overflows.
  static std::string FormatMaintenanceTime(double seconds);
  // The slider's label: the value times 100 cut to a whole number, then "%".
  static std::string SliderPercentText(float value);

  void Awake() override;

 private:
  void Update();
  bool ShowOffline();
  void UpdateMaintenance(float dt);
  void FillSlider(float dt);
  void AskPictureList();
  void OnPictureList(const std::string& json);
  void CheckPicture(std::string entry);
  void DownloadPicture(const std::string& key, const std::string& address, bool background);
  void OnPictureDownloaded(const std::string& key, const std::string& address,
                           const HttpResult& result, bool background);
  void EndOfPicture();
  void SendCheck(const std::string& api, void (LoadLevel::*onAnswer)(const std::string&));
  void SendVersionCheck();
  void OnVersion(const std::string& json);
  void SendMaintenanceCheck();
  void OnMaintenance(const std::string& json);
  void Switch(Label* label, std::string_view hindi, std::string_view english);

  GameContext& context_;
  PictureCache cache_;
  double progress_ = 0;
  std::chrono::steady_clock::time_point startedAt_;
  int downloads_ = 0;  // started, in the foreground or not
  bool loaded_ = false;
};

}  // namespace kp
