#pragma once
// Sharing an invitation to the game: the share sheet (on the desktop, the clipboard), a chosen
// messenger when it is installed (else its store page), and the social login's invite dialog.
// Every result is only logged.
//
// A component of the settings panel, which lives for the whole run under the persistent root;
// Sharing::Find reaches it from any scene.

#include <string>

#include "platform/scene/Component.h"

namespace kp {

class GameContext;

class Sharing : public Component {
 public:
  static constexpr const char* kMessenger = "com.whatsapp";
  static constexpr const char* kMessengerBusiness = "com.whatsapp.w4b";

  explicit Sharing(GameContext& context);

  // The invitation: a fixed text followed by the game's download link.
  static std::string InvitationText(const std::string& downloadLink);
  // The settings panel's sharing, or null before the panel exists.
  static Sharing* Find(GameContext& context);

  void Share(const std::string& title, const std::string& text);
  void Share();
  void WhatsappSharing();
  void FBShare();

  std::string _textShare;

 private:
  void Log(const std::string& line) const;
  GameContext& context_;
};

}  // namespace kp
