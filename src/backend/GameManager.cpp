/*
 * Holds the player's state and runs the shared services around it. Awake sets up the platform and
 * the social login; Start, guarded to run once, sets off ads, push notifications and the repeating
 * account check. That check goes out through the context's URL, and its answer arms canDeviceCheck
 * or, once armed, sends the player back to the login scene. The helpers at the top serve two later
 * jobs: counting chips on a label frame by frame, and testing and measuring cached profile
 * pictures before they are shown.
 */
#include "backend/GameManager.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "backend/AnalyticsManager.h"
#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "wire/PlayerData.h"
#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"

namespace kp {
namespace {

constexpr float kDeviceCheckInterval = 5.f;
constexpr std::string_view kKickedOutToast =
    "Sorry! You've been kicked out.As you've logged in from another device";

bool StartsWith(const std::string& bytes, std::string_view signature) {
  return bytes.compare(0, signature.size(), signature) == 0;
}

bool IsPngOrJfif(const std::string& bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of each literal: the JFIF signature has a zero byte
  // inside, where a plain C string would end after four bytes.
  return StartsWith(bytes, "\x89PNG\r\n\x1a\n"sv) ||
         StartsWith(bytes, "\xFF\xD8\xFF\xE0\x00\x10JFIF"sv);
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast stops bytes from 0x80 up from being sign-extended into the higher bits. Bytes 00 00
  // 01 2C give 1 * 256 + 44 = 300. The caller makes sure that at + 3 is inside `bytes`.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A PNG's size is in its first chunk; a JPEG's is left to the decoder.
void ReadSize(const std::string& bytes, Picture& picture) {
  // The width stands after 8 signature bytes, 4 of chunk length and 4 of chunk type, and the
  // height follows it, so 24 bytes must be there. Otherwise both sizes are left as they were.
  if (bytes.size() >= 24 && bytes[0] == '\x89') {
    picture.width = static_cast<int>(BigEndian32(bytes, 16));
    picture.height = static_cast<int>(BigEndian32(bytes, 20));
  }
}

// In single precision as the count is shown; amounts near the 64-bit limits round to 2^63 in
// a float, which no int64 holds, so the step is held inside the range before it is cut.
std::int64_t LerpTowardZero(std::int64_t from, std::int64_t to, float fraction) {
  const float a = static_cast<float>(from);
  const float b = static_cast<float>(to);
  const float value = a + (b - a) * fraction;
  constexpr float kLimit = 9223372036854775808.0f;  // 2^63
  // The upper test includes 2^63, which is one above the largest int64; the lower test leaves out
  // -2^63, which int64 holds exactly.
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Shows the value for the elapsed share of `duration` once a frame: from 100 to 200 in 1 s, a
// frame at 0.25 s shows 125. The last step writes `target` itself, since the loop stops short of
// it and floats round. With a duration of zero the loop is skipped and the target shows at once.
Task CountTask(Engine& engine, Label& label, std::int64_t prev, std::int64_t target,
               float duration, std::string (*form)(std::int64_t), std::int64_t* store) {
  const std::int64_t start = prev;
  for (float t = 0; t < duration; t += engine.DeltaTime()) {
    label.text = form(LerpTowardZero(start, target, t / duration));
    co_await NextFrame{};
  }
  label.text = form(target);
  if (store) *store = target;
}

}  // namespace

GameManager::GameManager(GameContext& context, const GameManagerSettings& s, ViewElement& home)
    : TaskOwner(context.engine),
      versionNumber(s.versionNumber),
      pushAppId(s.pushAppId),
      isDebuging(s.isDebuging),
      hindiFont(s.hindiFont),
      englishFont(s.englishFont),
      defaulthindiFont(s.defaulthindiFont),
      defaultenglishFont(s.defaultenglishFont),
      profileDummyImages(s.profileDummyImages),
      settingCanvas(s.settingCanvas),
      security(std::make_unique<EncDec>(context.deployment.cipherKey,
                                        context.deployment.cipherIv)),
      context_(context),
      ownedLoadingCanvas_(std::make_unique<LoadingCanvas>(home)) {
  loadingCanvas = ownedLoadingCanvas_.get();
}

// Defaulted here, where LoadingCanvas is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
GameManager::~GameManager() = default;

void GameManager::Awake() {
  InitSocialLogin();
  context_.services.device->SetTargetFrameRate(60);
  context_.services.device->SetScreenNeverSleeps(true);
  isConnectedToInternet = true;
  pushNotificationID = "0";
}

// Initialises the service, or only activates it if that was done before. The second callback stops
// game time while the game is reported as not shown and sets it back to 1 afterwards.
void GameManager::InitSocialLogin() {
  SocialLogin& social = *context_.services.socialLogin;
  if (social.IsInitialized()) return social.ActivateApp();
  social.Init(
      [this] {
        SocialLogin& sdk = *context_.services.socialLogin;
        if (sdk.IsInitialized())
          sdk.ActivateApp();
        else if (context_.url)
          context_.url->DebugPrint("Failed to initialise the social-login service");
      },
      [this](bool isGameShown) { context_.engine.SetTimeScale(isGameShown ? 1.f : 0.f); });
}

void GameManager::Start() {
  // LoadLevel::Begin calls Start each time it runs; the flag keeps the timers and push callbacks
  // from being set up twice.
  if (std::exchange(started_, true)) return;
  Services& services = context_.services;
  if (!services.ads->IsInitialized()) services.ads->Initialize();
  Invoke("RevokeDataConsent", 1.f, [this] { context_.services.ads->RevokeDataConsent(); });
  InvokeRepeating("CheckDeviceConnection", kDeviceCheckInterval, kDeviceCheckInterval,
                  [this] { CheckDeviceConnection(); });
  StartPushNotifications();
  promotionalImageDisplay = 1;
  if (!services.permissions->Has(kReadPhoneStatePermission))
    services.permissions->Request(kReadPhoneStatePermission);
}

void GameManager::StartPushNotifications() {
  PushNotifications& push = *context_.services.push;
  PushStartOptions options;
  options.appId = pushAppId;
  options.onOpened = [this](std::string body) { ShowToast(body, false); };
  push.Start(std::move(options));
  push.PromptForPermission([this](bool accepted) {
    if (accepted) getNotificationToken();
  });
  push.OnPermissionChanged([this](PushPermission from, PushPermission to) {
    // Only the first decision is answered with a toast: a change from Denied to Allowed, say,
    // starts from another state and shows nothing.
    if (from != PushPermission::NotDetermined) return;
    if (to == PushPermission::Allowed) ShowToast("Thanks for accepting notifications!", false);
    if (to == PushPermission::Denied)
      ShowToast(
          "Notifications not accepted. You can turn them on later under your device settings.",
          false);
  });
  push.OnSubscriptionChanged([this](std::string subscriptionId) {
    // An empty id becomes "0", the value set in Awake, whereas getNotificationToken keeps the last
    // id when the service has none.
    pushNotificationID = subscriptionId.empty() ? "0" : std::move(subscriptionId);
  });
  getNotificationToken();
}

void GameManager::getNotificationToken() {
  std::string subscriptionId = context_.services.push->SubscriptionId();
  if (!subscriptionId.empty()) pushNotificationID = std::move(subscriptionId);
}

void GameManager::ShowToast(std::string_view message, bool isLongToast) {
  if (IsInvoking("ToastDisappear")) return;
  const int durationCode = isLongToast ? 3 : 2;
  context_.services.toast->Show(message, durationCode);
  // The empty timer is the guard itself: while it is pending, IsInvoking is true and further
  // toasts are dropped. A short toast at 10 s blocks others until 12 s.
  Invoke("ToastDisappear", static_cast<float>(durationCode), [] {});
}

void GameManager::LanguageConverter(Label& label, std::string_view hindi,
                                    std::string_view english) const {
  if (context_.settings.GetInt(settings_keys::kLanguage, 0) == 1) {
    label.font = label.richText ? hindiFont : defaulthindiFont;
    label.text = hindi;
  } else {
    label.text = english;
  }
}

void GameManager::LogMessage(std::string_view message) const {
  if (context_.analytics) context_.analytics->CustomeEvents(message);
}

void GameManager::ResetGameManagerAfterEveryGame() { tempTotalAmountOnTable = 0; }

void GameManager::OpenSettingCanvas() {
  context_.PlaySound("click");
  if (Animator* animator = settingCanvas ? settingCanvas->GetComponent<Animator>() : nullptr)
    animator->SetBool("isopen", true);
}

void GameManager::CloseSettingCanvas() {
  context_.PlaySound("close-popup");
  if (Animator* animator = settingCanvas ? settingCanvas->GetComponent<Animator>() : nullptr)
    animator->SetBool("isopen", false);
}

void GameManager::CountChips(std::int64_t prev, std::int64_t target, Label& label, std::int64_t) {
  label.Owner().StartTask(CountTask(context_.engine, label, prev, target, chipCountDuration,
                                    &NumberFormat::FormatNumberOnTable, &tempTotalAmountOnTable));
}

void GameManager::CountChipsSinglePlayer(std::int64_t prev, std::int64_t target, Label& label) {
  label.Owner().StartTask(CountTask(context_.engine, label, prev, target, chipCountDuration,
                                    &NumberFormat::FormatNumber, nullptr));
}

void GameManager::CheckDeviceConnection() {
  if (localPlayerID.empty() || !context_.url) return;
  const std::string json = URL::RequestJson({{"playerId", localPlayerID}});
  URL::RequestOptions options;
  // The check repeats every 5 seconds, so its answers stay out of the log and a failure is left to
  // the next run.
  options.logAnswer = false;
  options.onFailure = URL::OnFailure::Ignore;
  context_.url->Get(context_.url->MULTI_LOGIN, json,
                    [this](const std::string& answer) { HandleDeviceAnswer(answer); },
                    std::move(options));
}

// Acts on a change, not on a single mismatch. With the answers other, own, other, other, the first
// is ignored, the second arms the check, the third logs the player out and disarms it, and the
// fourth is ignored, as the own device id must come back first.
void GameManager::HandleDeviceAnswer(const std::string& json) {
  const PlayerData data = PlayerData::CreateFromJSON(json);
  if (!data.IsSuccess()) return;
  if (data.response.deviceId == context_.services.device->UniqueId()) {
    canDeviceCheck = true;
    return;
  }
  if (!canDeviceCheck) return;
  canDeviceCheck = false;
  context_.url->DebugPrint("Another Device");
  ShowToast(kKickedOutToast, false);
  context_.settings.SetFloat(settings_keys::kFacebook, 0.f);
  context_.scenes.Load(context_.url->LOGIN_SCENE);
}

std::filesystem::path GameManager::ImageName(std::string_view index) const {
  int value = 0;
  const char* end = index.data() + index.size();
  auto [stop, error] = std::from_chars(index.data(), end, value);
  // "7" gives 23 - 7 = 16, so profile_image_16.png; "", "7x" and " 7" give an empty path, because
  // from_chars must use up the whole text.
  if (index.empty() || error != std::errc{} || stop != end) return {};
  // Keeps 23 - value far from int overflow.
  if (value < -1000000 || value > 1000000) return {};
  return context_.services.device->PersistentDataPath() /
         ("profile_image_" + std::to_string(23 - value) + ".png");
}

bool GameManager::LoadImagesCO(Image& image, std::string_view index) {
  const std::filesystem::path path = ImageName(index);
  std::error_code error;
  // The error_code overload reports a file-system error as false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    if (context_.url) context_.url->DebugPrint("Profile Image not found : " + std::string(index));
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!IsPngOrJfif(bytes)) {
    if (context_.url) context_.url->DebugPrint("Image error downloaded : " + std::string(index));
    return false;
  }
  auto picture = std::make_shared<Picture>();
  picture->name = path.filename().string();
  ReadSize(bytes, *picture);
  picture->bytes.assign(bytes.begin(), bytes.end());
  image.picture = std::move(picture);
  if (context_.url) context_.url->DebugPrint("Image already downloaded : " + std::string(index));
  return true;
}

}  // namespace kp
