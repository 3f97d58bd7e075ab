/*
 * Logs a player in as a guest or through a social account and copies the server's answer into the
 * global state. A guest goes straight to LoginCO; a social login first passes through
 * OnSocialLogin for the token and OnGraphName for the name. Both paths meet in
 * AssignValuesAfterLogin, which shows a refusal or fills the profile and opens a scene. The
 * callbacks capture this object, so it must outlive the requests it starts.
 */
#include "backend/LoginManager.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "platform/crypto/UrlQuery.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"
#include "wire/PlayerData.h"

namespace kp {
namespace {

// Accepts the text only if all of it is a number in range: "12" gives 12, while "", "12a", " 12"
// and an overflowing value throw, with the field's name in the message.
template <class Number>
Number Parse(const std::string& text, std::string_view field) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end)
    throw std::invalid_argument("login answer: " + std::string(field) + " \"" + text +
                                "\" is not a number");
  return value;
}

// Ignores ASCII case, so "True" counts as true; anything but the two words, such as "1" or an
// empty text, throws.
bool ParseFlag(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "true") return true;
  if (lower == "false") return false;
  throw std::invalid_argument("login answer: facebook \"" + text + "\" is not true or false");
}

}  // namespace

LoginManager::LoginManager(GameContext& context) : context_(context) {}

LoginManager::~LoginManager() = default;

std::string LoginManager::LoginRequest(const std::string& playerID, const std::string& type,
                                       const std::string& facebookType, const std::string& name,
                                       const std::string& deviceID,
                                       const std::string& notificationID,
                                       const std::string& accessToken) {
  // Only the exact id "0" is replaced; an empty one goes out as it is.
  const std::string notification = notificationID == "0" ? "123" : notificationID;
  // The pairs hold views, not copies, so the replaced id needs a named local that lives until
  // RequestJson has returned.
  std::vector<std::pair<std::string_view, std::string_view>> fields{
      {"playerId", playerID},
      {"type", type},
      {"type_facebook", facebookType},
      {"deviceType", "Android"},
      {"notificationID", notification},
      {"name", name},
      {"deviceId", deviceID}};
  // Without a token the field is left out altogether rather than sent empty.
  if (!accessToken.empty()) fields.emplace_back("accessToken", accessToken);
  return URL::RequestJson(fields);
}

std::string LoginManager::SupportMailAddress(std::string_view mailbox, std::string_view deviceId) {
  std::string address = "mailto:" + std::string(mailbox) + "?subject=" +
                        EscapeQueryValue("Account Unblock Request - Device ID : " + std::string(deviceId)) +
                        "&body=" + EscapeQueryValue("");
  // In a mailto link a plus sign stands for itself, so a space escaped as "+" has to become "%20":
  // "Account+Unblock" turns into "Account%20Unblock".
  for (std::size_t at = address.find('+'); at != std::string::npos; at = address.find('+', at))
    address.replace(at, 1, "%20");
  return address;
}

void LoginManager::HideLoading() { context_.gameManager->loadingCanvas->LoadingState(false, false); }

void LoginManager::GuestLoginCO() {
  context_.PlaySound("click");
  context_.gameManager->loadingCanvas->LoadingState(true, false);
  const std::string device = context_.services.device->UniqueId();
  // A guest has no account data, so the device id serves as player id, type, name and device id at
  // once.
  LoginCO(device, device, "false", device, device);
}

void LoginManager::LoginWithFacebook() {
  SocialLogin& social = *context_.services.socialLogin;
  // Ends an earlier session first, so that the login check in the callback reflects this attempt.
  social.LogOut();
  context_.PlaySound("click");
  context_.gameManager->loadingCanvas->LoadingState(true, false);
  social.LogIn({"public_profile", "email"}, [this](SocialLoginResult result) {
    OnSocialLogin(!result.cancelled && result.error.empty() &&
                  context_.services.socialLogin->IsLoggedIn());
  });
}

void LoginManager::OnSocialLogin(bool loggedIn) {
  URL& url = *context_.url;
  // The token is optional even after a successful login; a missing one takes the same exit as a
  // cancelled login, which lowers the overlay again.
  const auto token = loggedIn ? context_.services.socialLogin->CurrentToken() : std::nullopt;
  if (!token) {
    url.DebugPrint("User cancelled login");
    HideLoading();
    context_.gameManager->ShowToast("User cancelled login", false);
    return;
  }
  url.DebugPrint(token->userId);
  for (const std::string& permission : token->permissions) url.DebugPrint(permission);
  context_.gameManager->localPlayerID = token->userId;
  // The user id is copied into the callback because the local token is gone by the time the answer
  // arrives.
  context_.services.socialLogin->GraphGet("/me?field=name", [this, id = token->userId](GraphResult r) {
    OnGraphName(id, r.error, r.text);
  });
}

// A graph answer that fails lets the player try again rather than wait behind the overlay.
void LoginManager::OnGraphName(const std::string& userId, const std::string& error,
                               const std::string& text) {
  std::string name;
  try {
    // A parse error is swallowed and leaves the name empty, so a failed request and an unreadable
    // answer share the exit below.
    if (error.empty()) name = JsonDocument::Parse(text).Root()["name"].ScalarText();
  } catch (const std::exception&) {
  }
  if (name.empty()) {
    context_.url->DebugPrint("Graph request failed: " + (error.empty() ? "no name" : error));
    HideLoading();
    context_.gameManager->ShowToast("User cancelled login", false);
    return;
  }
  context_.gameManager->localPlayerName = name;
  const std::string device = context_.services.device->UniqueId();
  LoginCO(userId, device, "true", name, device);
}

// The text "true" or "false" in facebookType tells the two kinds of login apart; type carries the
// device id in both calls.
void LoginManager::LoginCO(const std::string& playerID, const std::string& type,
                           const std::string& facebookType, const std::string& name,
                           const std::string& deviceID) {
  GameManager& gm = *context_.gameManager;
  gm.LogMessage(facebookType == "true" ? "Login Type : Facebook" : "Login Type : Guest");
  URL& url = *context_.url;
  // The token is read again here instead of being passed along; a guest request never carries one.
  const auto token =
      facebookType == "true" ? context_.services.socialLogin->CurrentToken() : std::nullopt;
  const std::string request = LoginRequest(playerID, type, facebookType, name, deviceID,
                                           gm.pushNotificationID, token ? token->token : "");
  URL::RequestOptions options;
  options.logTag = "LOGIN ";
  url.Get(url.USER_LOGIN_API, request,
          [this](const std::string& text) { AssignValuesAfterLogin(text); }, std::move(options));
}

void LoginManager::AssignValuesAfterLogin(const std::string& text) {
  const PlayerData data = PlayerData::CreateFromJSON(text);
  if (!data.IsSuccess()) {
    // The overlay catches taps, so it goes down before any refusal message comes up.
    HideLoading();
    return ShowRefusal(data);
  }
  // Has to run before the rest: the lines below log the new id and chips and test the login kind
  // it sets. A malformed number throws out of it, and then no scene is loaded.
  CopyProfile(data);
  GameManager& gm = *context_.gameManager;
  spdlog::info("logged in as {} with {} chips", gm.localPlayerID, gm.localPlayerChips);
  const PlayerDataResponse& r = data.response;
  if (!r.fbMultiMsg.empty())
    context_.services.alert->Show("Login Warning!", r.fbMultiMsg, AlertButton{"OK", {}});
  gm.isVIP = Parse<std::int64_t>(r.vip, "vip") == 1;
  const URL& url = *context_.url;
  // All four fields must be filled for the player to go back to a table; an answer with a table id
  // but no port leads to the main menu and leaves the stored table values alone. proto is tested
  // here but not copied.
  const bool seated = !r.tbid.empty() && !r.host.empty() && !r.port.empty() && !r.proto.empty();
  if (seated) {
    gm.tbid = r.tbid;
    gm.host = r.host;
    gm.port = r.port;
  }
  context_.scenes.Load(seated ? url.TABLE_SCENE : url.MAIN_MENU_SCENE);
  // LoadLoginElements reads this flag and logs in by itself when it is 1. It is written only when
  // it was 0, and a guest login leaves it as it is.
  if (gm.isFacebookLogin && context_.settings.GetFloat(settings_keys::kFacebook) == 0.f)
    context_.settings.SetFloat(settings_keys::kFacebook, 1.f);
}

// The title is tested before the response message, so a "block" answer that also says
// "deviceLimit" opens only the popup. An answer that matches no case leaves just the log line.
void LoginManager::ShowRefusal(const PlayerData& data) {
  spdlog::info("login refused ({} {}): {}", data.popupMessageTitle, data.responseMessage,
               data.popupMessageBody);
  if (data.popupMessageTitle == "block") {
    // The popup is held by reference and may be absent, in which case nothing is shown.
    if (ViewElement* popup = openBlockIDGO.Get()) popup->SetActive(true);
  } else if (data.popupMessageTitle == "otherlocation") {
    context_.gameManager->ShowToast(data.popupMessageBody, true);
  } else if (data.responseMessage == "deviceLimit") {
    context_.services.alert->Show("Device Limit!", data.popupMessageBody, AlertButton{"OK", {}});
  }
}

void LoginManager::CopyProfile(const PlayerData& data) {
  GameManager& gm = *context_.gameManager;
  const PlayerDataResponse& r = data.response;
  gm.localPlayerID = r.playerId;
  gm.localPlayerName = r.name;
  gm.id = r.uid;
  gm.localPlayerChips = Parse<std::int64_t>(r.chips, "chips");
  gm.localPlayerForceSideshow = Parse<std::int64_t>(r.forcesideshow, "forcesideshow");
  gm.lastbonusTime = Parse<float>(r.lastbonus, "lastbonus");
  // The server's answer decides the login kind from here on, not the value sent with the request.
  gm.isFacebookLogin = ParseFlag(r.facebook);
  gm.tempName = r.tempname;
  gm.tempImage = r.profile;
  gm.VipDetails = Parse<std::int32_t>(r.vipDetail, "vipDetail");
  gm.maxSlotsChaalAmount = Parse<std::int64_t>(r.maxSlotChaalAmount, "maxSlotChaalAmount");
  gm.slotSeq = r.slotRewards.slotSeq;
  gm.slotPair = r.slotRewards.slotPair;
  gm.slotColor = r.slotRewards.slotColor;
  gm.slotTrail = r.slotRewards.slotTrail;
  gm.slotPureSeq = r.slotRewards.slotPureSeq;
}

// The device id goes into the subject, so the mail names the device even if the player writes
// nothing.
void LoginManager::SendEmail() {
  context_.services.browser->Open(
      SupportMailAddress(context_.deployment.supportMail, context_.services.device->UniqueId()));
}

}  // namespace kp
