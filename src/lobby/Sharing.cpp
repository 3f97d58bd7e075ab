/*
 * Sends one invitation text, built once from the deployment's download link, through the share
 * sheet, a messenger or the social login's dialog. The outcomes come back in callbacks that write
 * a line through the context's URL object and change no state. Callers in other scenes get the
 * component through Find.
 */
#include "lobby/Sharing.h"

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/Settings.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SocialLogin.h"

namespace kp {

// Reads the link from the parameter, not from context_: _textShare is declared first and so
// initialised before context_ is bound.
Sharing::Sharing(GameContext& context)
    : _textShare(InvitationText(context.deployment.downloadLink)), context_(context) {}

std::string Sharing::InvitationText(const std::string& downloadLink) {
  return "Hey! Install Kesmarilo, #1 Card Game. Download now. " + downloadLink;
}

// Goes from GameManager's panel pointer to the element that holds it, and looks there for the
// Sharing component. A missing GameManager, panel or component gives null, so callers have to test
// the result.
Sharing* Sharing::Find(GameContext& context) {
  Settings* panel = context.gameManager ? context.gameManager->sCanvas : nullptr;
  return panel ? panel->Owner().GetComponent<Sharing>() : nullptr;
}

void Sharing::Log(const std::string& line) const {
  if (context_.url) context_.url->DebugPrint(line);
}

void Sharing::Share(const std::string& title, const std::string& text) {
  // The callback holds a plain this, so the component has to outlive the answer.
  context_.services.share->Share(title, text, [this](ShareResult result, std::string app) {
    Log("Share result: " + std::string(ShareResultName(result)) + ", selected app: " + app);
  });
}

void Sharing::Share() { Share("", _textShare); }

void Sharing::WhatsappSharing() {
  ShareSheet& share = *context_.services.share;
  auto log = [this](ShareResult result, std::string app) {
    Log("Share result: " + std::string(ShareResultName(result)) + ", selected app: " + app);
  };
  // Tried in order: kMessenger, then kMessengerBusiness, and with neither installed the store page
  // of kMessenger, the store address followed by "?id=com.whatsapp".
  if (share.HasTarget(kMessenger)) return share.ShareTo(kMessenger, _textShare, log);
  if (share.HasTarget(kMessengerBusiness)) return share.ShareTo(kMessengerBusiness, _textShare, log);
  context_.services.browser->Open(context_.deployment.storePage + "?id=" + kMessenger);
}

void Sharing::FBShare() {
  context_.services.socialLogin->AppRequest(_textShare, "app_users",
                                            [this](std::string result) { Log("invite: " + result); });
}

}  // namespace kp
