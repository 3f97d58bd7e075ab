/*
 * Takes the game from its loading screen to the login or language scene. Begin asks for the
 * picture list; its answer fills a queue that Update empties through CheckPicture, and
 * EndOfPicture, on the last one, starts the version check, which leads to the maintenance check.
 * Only when no maintenance is on does the slider fill and the next scene load. Answers and frames
 * meet in shared flags: canReadResponsesFromImageQueue opens and closes the queue,
 * isImagesDownloaded ends the picture stage and canIncreaseSlider opens the last one. The
 * context's url and gameManager must exist before Begin.
 */
#include "backend/LoadLevel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "platform/core/Engine.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"
#include "wire/DownloadImageData.h"
#include "wire/PlayerData.h"

namespace kp {
namespace {

constexpr float kRetryDelay = 2.f;
constexpr std::string_view kNoInternet = "Please connect to internet!";

// Split at every "~" and every blank, empty pieces dropped.
std::vector<std::string> SplitEntry(const std::string& entry) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : entry) {
    if (c == '~' || c == ' ') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value; clear makes it empty for the next piece.
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// The whole text must be a number: "90.5" passes, while "", "90s" and " 90" throw. from_chars also
// takes "inf" and "nan", which FormatMaintenanceTime would show as zero.
double ParseSeconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end)
    throw std::invalid_argument("maintenance seconds \"" + text + "\" is not a number");
  return value;
}

}  // namespace

LoadLevel::LoadLevel(GameContext& context)
    : context_(context),
      cache_(context.services.device->PersistentDataPath(), context.settings) {}

LoadLevel::~LoadLevel() {
  if (wr) context_.http.Cancel(wr);
}

void LoadLevel::Awake() { RunEveryFrame([this] { Update(); }); }

// Shows the time within a day: 93784.9 s is cut to 93784, and taking off 86400 leaves 7384, shown
// as "02h : 03m : 04s". Taking the remainder while the value is still a double keeps it below
// 86400, so the cast to int cannot overflow.
std::string LoadLevel::FormatMaintenanceTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const double inDay = std::fmod(std::floor(seconds), 86400.0);
  const int total = static_cast<int>(inDay);
  char text[32];
  std::snprintf(text, sizeof text, "%02dh : %02dm : %02ds", total / 3600, total / 60 % 60,
                total % 60);
  return text;
}

std::string LoadLevel::SliderPercentText(float value) {
  return std::to_string(static_cast<int>(value * 100.f)) + "%";
}

void LoadLevel::Switch(Label* label, std::string_view hindi, std::string_view english) {
  if (label) context_.gameManager->LanguageConverter(*label, hindi, english);
}

void LoadLevel::Begin() {
  if (loadingSlider) loadingSlider->SetValue(0.f);
  if (versionText) versionText->text = "V-" + context_.gameManager->versionNumber;
  Switch(loadingText, "ne$vkR se kneK$ hae rha heW -", "Connecting to server....");
  context_.gameManager->loadingCanvas->LoadingState(false, false);
  context_.gameManager->Start();
  // Taken before the first request, as EndOfPicture logs the time from here to the last picture.
  startedAt_ = std::chrono::steady_clock::now();
  AskPictureList();
}

void LoadLevel::AskPictureList() {
  URL& url = *context_.url;
  url.DebugPrint("0-DOWNLOAD_IMAGES : " + url.CALLAPI(url.DOWNLOAD_IMAGES));
  URL::RequestOptions options;
  options.onFailure = URL::OnFailure::Toast;
  // Without the list nothing goes on; the list is asked for again rather than waiting forever.
  options.failed = [this](const HttpResult&) {
    Owner().Invoke("AskPictureList", kRetryDelay, [this] { AskPictureList(); });
  };
  url.Get(url.DOWNLOAD_IMAGES, "", [this](const std::string& json) { OnPictureList(json); },
          std::move(options));
}

void LoadLevel::OnPictureList(const std::string& json) {
  Switch(loadingText, "%el s'sa/no kI ja'c", "Checking game resources...");
  const DownloadImageData data = DownloadImageData::CreateFromJSON(json);
  if (!data.IsSuccess()) return;
  downloadedImageLength = static_cast<std::int32_t>(data.response.size());
  for (const DownloadImageResponse& image : data.response) {
    context_.url->DebugPrint(image.image_key);
    // One text per picture, such as "k1~n1~u1"; CheckPicture reads the key from the first piece
    // and the address from the third.
    downloadImagesQueue.push_back(image.image_key + "~" + image.image_name + "~" +
                                  image.image_url);
  }
  canReadResponsesFromImageQueue = true;
  // With an empty list CheckPicture never runs, so the picture stage is ended here.
  if (downloadImagesQueue.empty()) EndOfPicture();
}

void LoadLevel::Update() {
  // Frames may still come after FillSlider has asked for the next scene; this keeps it from being
  // asked for again.
  if (loaded_) return;
  const float dt = GetEngine().DeltaTime();
  // Offline, the whole step waits: the queue, the maintenance countdown and the slider.
  if (ShowOffline()) return;
  if (isImagesDownloaded) {
    if (!canIncreaseSlider || isGameInMaintenance)
      UpdateMaintenance(dt);
    else
      FillSlider(dt);
  }
  if (downloadStarted && loadingSlider) loadingSlider->SetValue(static_cast<float>(progress_));
  // Pictures already cached are checked all in this frame; a download holds the queue.
  while (canReadResponsesFromImageQueue && !downloadImagesQueue.empty()) {
    // Closed before the check. A cached or skipped picture reopens it through EndOfPicture, and
    // the loop goes on in this frame; the download of a missing picture leaves it closed until its
    // answer comes.
    canReadResponsesFromImageQueue = false;
    std::string entry = std::move(downloadImagesQueue.front());
    // Removed first, as EndOfPicture takes an empty queue to mean that this was the last picture.
    downloadImagesQueue.pop_front();
    CheckPicture(std::move(entry));
  }
}

bool LoadLevel::ShowOffline() {
  if (context_.services.device->NetworkReachability() != Reachability::NotReachable) return false;
  if (loadingSlider) loadingSlider->SetValue(0.f);
  if (loadingText) loadingText->text = kNoInternet;
  return true;
}

void LoadLevel::UpdateMaintenance(float dt) {
  // Update also comes here while the version and maintenance checks are unanswered; the slider
  // then rests at zero and the texts stay as they are.
  if (loadingSlider) loadingSlider->SetValue(0.f);
  if (!isGameInMaintenance) return;
  if (maintenanceTimeRemaining > 0) {
    maintenanceTimeRemaining -= dt;
    if (loadingText) loadingText->text.clear();
  } else {
    maintenanceTimeRemaining = 0;
  }
  Switch(defaultmaintenanceText, "saerI ne$vkR meeeeN$eneNs me hW - plIj pUn kaeiXaXa kree - ",
         "Sorry, the servers are under maintenance.Please try again in about");
  if (maintenanceText)
    maintenanceText->text = "\n\n<size=130><#FFFF00FF>" +
                            FormatMaintenanceTime(maintenanceTimeRemaining) + "</color></size>";
}

void LoadLevel::FillSlider(float dt) {
  if (!loadingSlider) return;
  // The value grows by dt / 5 a frame, so it reaches timer / 5 after about `timer` seconds. With a
  // timer of 5 the target is 1, and the texts change near 1.5, 3 and 4 seconds.
  const float target = timer / 5.f;
  if (loadingSlider->Value() < target) loadingSlider->SetValue(loadingSlider->Value() + dt / 5.f);
  const float v = loadingSlider->Value();
  if (v >= 0.8f * target)
    Switch(loadingText, "sb ho gya - %el ka Aan'd le' -", "All Done!! Enjoy the Game :)");
  else if (v >= 0.6f * target)
    Switch(loadingText, "i%lai@yo' kI sei$'g ", "Setting up the players..");
  else if (v >= 0.3f * target)
    Switch(loadingText, "ka@R imlana", "Shuffling the cards..");
  else
    Switch(loadingText, " @eek kI sei$'g ", "Setting up the deck!!");
  if (v < target) return;
  loaded_ = true;
  context_.gameManager->LogMessage("Loading Complete");
  const URL& url = *context_.url;
  // Without a stored language the language scene comes first.
  context_.scenes.Load(context_.settings.HasKey(settings_keys::kLanguage) ? url.LOGIN_SCENE
                                                                          : url.LANGUAGE_SCENE);
}

void LoadLevel::CheckPicture(std::string entry) {
  ++imgCounter;
  const std::vector<std::string> pieces = SplitEntry(entry);
  const std::string key = pieces.empty() ? "" : pieces[0];
  const std::string address = pieces.size() > 2 ? pieces[2] : "";
  // A skipped picture still goes through EndOfPicture, or the queue would stay closed.
  if (!PictureCache::IsSafeKey(key) || !IsWebAddress(address)) {
    context_.url->DebugPrint("Image skipped : \"" + entry + "\" names no file or no web address");
    return EndOfPicture();
  }
  if (!cache_.Has(key)) {
    downloadStarted = true;
    return DownloadPicture(key, address, false);
  }
  context_.url->DebugPrint("Image already downloaded : " + key);
  // The cached picture stays usable, so a changed address is fetched in the background while the
  // queue moves on. Without a stored address nothing is fetched.
  if (auto stored = cache_.StoredAddress(key); stored && *stored != address) {
    downloadStarted = true;
    DownloadPicture(key, address, true);
  }
  EndOfPicture();
}

void LoadLevel::DownloadPicture(const std::string& key, const std::string& address,
                                bool background) {
  if (loadingText)
    loadingText->text = "Download is in progress (" + std::to_string(imgCounter) + "/" +
                        std::to_string(downloadedImageLength) + ")";
  progress_ = 0;
  ++downloads_;
  // The answer's callback captures key and address by value: they refer to locals of CheckPicture,
  // which may have returned when the answer comes.
  wr = context_.http.GetBytes(
      address, [this](double fraction) { progress_ = fraction; },
      [this, key, address, background](const HttpResult& result) {
        OnPictureDownloaded(key, address, result, background);
      });
}

// A failed picture is logged and skipped, so one missing picture never holds the game up; the
// next start tries it again.
void LoadLevel::OnPictureDownloaded(const std::string& key, const std::string& address,
                                    const HttpResult& result, bool background) {
  URL& url = *context_.url;
  std::string error = result.ok ? cache_.Write(key, result.body, address) : result.reason;
  if (!error.empty()) {
    url.DebugPrint("Image Error : " + error);
  } else {
    url.DebugPrint("Image downloading : " + key + " : " + cache_.Path(key).string());
  }
  // A background download's picture was counted when it was checked.
  if (!background) EndOfPicture();
}

void LoadLevel::EndOfPicture() {
  canReadResponsesFromImageQueue = true;
  // The isImagesDownloaded test lets the version check be started only once from here.
  if (!downloadImagesQueue.empty() || isImagesDownloaded) return;
  isImagesDownloaded = true;
  // Stops Update from writing download progress to the slider, which the next stages now drive.
  downloadStarted = false;
  spdlog::info("pictures: {} of {} downloaded, the list and pictures took {:.3f} s", downloads_,
               downloadedImageLength,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count());
  SendVersionCheck();
}

// A check that fails in transport is sent again 2 seconds later, each time with the toast.
void LoadLevel::SendCheck(const std::string& api, void (LoadLevel::*onAnswer)(const std::string&)) {
  URL::RequestOptions options;
  options.onFailure = URL::OnFailure::Toast;
  options.failed = [this, api, onAnswer](const HttpResult&) {
    // The api text also names the timer, so the retries of different checks are told apart.
    Owner().Invoke(api, kRetryDelay, [this, api, onAnswer] { SendCheck(api, onAnswer); });
  };
  context_.url->Get(api, "", [this, onAnswer](const std::string& json) { (this->*onAnswer)(json); },
                    std::move(options));
}

void LoadLevel::SendVersionCheck() { SendCheck(context_.url->VERSION_CHECK, &LoadLevel::OnVersion); }

void LoadLevel::OnVersion(const std::string& json) {
  const PlayerData data = PlayerData::CreateFromJSON(json);
  if (!data.IsSuccess()) return;
  GameManager& gm = *context_.gameManager;
  // The versions must be equal as text, so "1.2" and "1.20" differ. On a difference no maintenance
  // check is sent and loading stops at the update notice.
  if (gm.versionNumber == data.response.version) {
    gm.fbChips = data.response.fbChips;
    gm.pinkyURL = data.response.pinkyURL;
    return SendMaintenanceCheck();
  }
  context_.url->DebugPrint("Please Update the version.");
  gm.ShowToast("Please Update the version.", true);
  if (loadingText) loadingText->text = "Please update the game.";
  if (upgradeGO) upgradeGO->SetActive(true);
}

void LoadLevel::SendMaintenanceCheck() {
  SendCheck(context_.url->MAINTENANCE_CHECK, &LoadLevel::OnMaintenance);
}

void LoadLevel::OnMaintenance(const std::string& json) {
  const PlayerData data = PlayerData::CreateFromJSON(json);
  // Success here means that maintenance is on; an answer without it opens the slider stage.
  if (!data.IsSuccess()) {
    isGameInMaintenance = false;
    canIncreaseSlider = true;
    return;
  }
  // Set before the seconds are parsed, so loading is already held if ParseSeconds throws.
  isGameInMaintenance = true;
  maintenanceTimeRemaining = ParseSeconds(data.response.seconds);
  if (maintenanceGO) maintenanceGO->SetActive(true);
  context_.gameManager->ShowToast("Maintenance is on.", true);
}

}  // namespace kp
