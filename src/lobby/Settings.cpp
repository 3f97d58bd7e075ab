/*
 * Turns the panel's buttons into addresses and hands each to one private Open, which passes it to
 * the system browser and logs a refusal. The addresses come from the deployment settings, and the
 * support mail adds the player's id from GameManager. Login and logout take another path: they end
 * in a change of scene.
 */
#include "lobby/Settings.h"

#include <cctype>
#include <cstdio>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "backend/SettingsKeys.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"
#include "platform/services/SocialLogin.h"
#include "platform/store/SettingsStore.h"

namespace kp {

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes. "Game ID : 42" gives
// "Game%20ID%20%3A%2042".
std::string Settings::EscapeForMail(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminating zero; a byte never needs
      // more.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += c == ' ' ? "%20" : hex;
    }
  }
  return out;
}

std::string Settings::SupportMailAddress(const std::string& supportMail, const std::string& gameId) {
  return "mailto:" + supportMail + "?subject=" + EscapeForMail("Game ID : " + gameId) +
         "&body=" + EscapeForMail("");
}

void Settings::Open(const std::string& address) {
  if (!context_.services.browser->Open(address) && context_.url)
    context_.url->DebugPrint("not opened: " + address);
}

// The page name is appended with no separator, so webSite has to end with its own slash.
void Settings::OpenAboutUsPage() { Open(context_.deployment.webSite + kAboutPage); }
void Settings::OpenTermsPage() { Open(context_.deployment.webSite + kTermsPage); }
void Settings::OpenRateUsPage() { Open(context_.deployment.StoreAddress()); }
void Settings::OpenFBLikeUsPage() { Open(context_.deployment.socialPage); }

void Settings::SendEmail() {
  Open(SupportMailAddress(context_.deployment.supportMail, context_.gameManager->id));
}

std::string Settings::LoginButtonText() const {
  return context_.gameManager->isFacebookLogin ? "Logout" : "Login";
}

void Settings::LoginLogout() {
  GameManager& gm = *context_.gameManager;
  const std::string& login = context_.url->LOGIN_SCENE;
  // Tested before the logout, so that a build without the login scene leaves the current login
  // untouched.
  if (!context_.scenes.IsRegistered(login)) return gm.ShowToast("Coming soon!", false);
  if (gm.isFacebookLogin) {
    context_.services.socialLogin->LogOut();
    context_.settings.SetFloat(settings_keys::kFacebook, 0.f);
  }
  // The panel sits under the persistent root and would not go away with the old scene, so it is
  // closed before the load.
  gm.CloseSettingCanvas();
  context_.scenes.Load(login);
}

}  // namespace kp
