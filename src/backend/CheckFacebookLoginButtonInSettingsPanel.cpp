/*
 * Labels and handles one button whose meaning depends on isFacebookLogin: OnEnable() picks the
 * text from that flag and SettingsLogin() the action.
 */
#include "backend/CheckFacebookLoginButtonInSettingsPanel.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/LoginManager.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"

namespace kp {

// The text is chosen only here, so a flag that changes while the button is showing leaves the old
// label until the next enable.
void CheckFacebookLoginButtonInSettingsPanel::OnEnable() {
  if (!fbLoginText) return;
  if (context_.gameManager->isFacebookLogin)
    context_.gameManager->LanguageConverter(*fbLoginText, "lagAa£$", "Logout with Facebook");
  else
    context_.gameManager->LanguageConverter(*fbLoginText, "fesbUk me' jaye -", "Login with Facebook");
}

void CheckFacebookLoginButtonInSettingsPanel::SettingsLogin() {
  GameManager& gm = *context_.gameManager;
  gm.loadingCanvas->LoadingState(true, false);
  gm.CloseSettingCanvas();
  // Zeroed before the branch, so the stored value is reset for a login as well as for a logout.
  context_.settings.SetFloat(settings_keys::kFacebook, 0.f);
  if (!gm.isFacebookLogin) return context_.MakeLoginManager().LoginWithFacebook();
  context_.scenes.Load(context_.url->LOGIN_SCENE);
  context_.services.socialLogin->LogOut();
}

}  // namespace kp
