#pragma once
// The settings panel's controller: the player's name, id and picture (filled by the main menu),
// the links of the panel (about, terms, rating, the social page) opened in the system browser,
// and the mail to support. The sound, vibration and language switches are components of their
// own on the same panel.
//
// A component of the panel's element under the persistent root, so it lives for the whole run
// and the table's Settings button opens the same panel; GameManager::sCanvas points to it.

#include <string>

#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Image;
class Label;

class Settings : public Component {
 public:
  static constexpr const char* kAboutPage = "about-us.html";
  static constexpr const char* kTermsPage = "terms.html";

  explicit Settings(GameContext& context) : context_(context) {}

  void OpenAboutUsPage();
  void OpenTermsPage();
  void OpenRateUsPage();
  void OpenFBLikeUsPage();
  // The mail app addressed to support, the player's id in the subject.
  void SendEmail();
  // A social login logs out; either way the login scene opens, where a guest can sign in.
  void LoginLogout();
  // The text of the login/logout button for the current login.
  std::string LoginButtonText() const;

  // "mailto:" + the support address + "?subject=" + the escaped "Game ID : " + id + "&body=".
  static std::string SupportMailAddress(const std::string& supportMail, const std::string& gameId);
  // Escaped as a form value, then every "+" as "%20".
  static std::string EscapeForMail(const std::string& text);

  Label* settingsNameText = nullptr;
  Label* settingsIDText = nullptr;
  Image* settingsProfileImage = nullptr;

 private:
  void Open(const std::string& address);
  GameContext& context_;
};

}  // namespace kp
