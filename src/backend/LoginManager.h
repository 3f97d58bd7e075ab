#pragma once
// The login controller, a companion of the global state: a guest login by the device's
// identifier, a social login through the platform's social-login service, the "onUserLogin"
// request, and what its answer does: the profile copied into the global state and on to the
// main menu, or straight back to the table where the player still sits; a refusal ("block",
// "otherlocation", "deviceLimit") shown as it is meant to be, the player left on the login
// screen. A remembered social-login player is logged in again by the login screen.
//
// One per GameContext (GameContext::MakeLoginManager), living as long as the context; its one
// view, the blocked-account popup, belongs to the login scene, which hands it in. Main thread.

#include <string>
#include <string_view>

#include "platform/scene/ElementRef.h"
#include "wire/PlayerData.h"

namespace kp {

class GameContext;

class LoginManager {
 public:
  explicit LoginManager(GameContext& context);
  ~LoginManager();
  LoginManager(const LoginManager&) = delete;
  LoginManager& operator=(const LoginManager&) = delete;

  // The blocked-account popup of the login screen now shown.
  ElementRef openBlockIDGO;

  void GuestLoginCO();
  void LoginWithFacebook();
  void LoginCO(const std::string& playerID, const std::string& type,
               const std::string& facebookType, const std::string& name,
               const std::string& deviceID);
  // Applies a decrypted "onUserLogin" answer. A number field the server did not send in its
  // format throws std::invalid_argument, which ends the handling there.
  void AssignValuesAfterLogin(const std::string& text);
  // The support mail of a blocked player, through the platform's "mailto:" handler.
  void SendEmail();

  // The "onUserLogin" request record, fields in the order the server reads them; a social
  // login adds the access token the provider gave, for the server to check the id against.
  static std::string LoginRequest(const std::string& playerID, const std::string& type,
                                  const std::string& facebookType, const std::string& name,
                                  const std::string& deviceID, const std::string& notificationID,
                                  const std::string& accessToken = {});
  // "mailto:" + address + "?subject=" + escaped subject + "&body=", every "+" as "%20".
  static std::string SupportMailAddress(std::string_view mailbox, std::string_view deviceId);

 private:
  void OnSocialLogin(bool loggedIn);
  void OnGraphName(const std::string& userId, const std::string& error, const std::string& text);
  void ShowRefusal(const PlayerData& data);
  void CopyProfile(const PlayerData& data);
  void HideLoading();

  GameContext& context_;
};

}  // namespace kp
