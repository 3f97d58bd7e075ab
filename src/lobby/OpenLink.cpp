/*
 * Ties the two login buttons to the terms switch by polling it every frame, and opens the terms
 * page on request.
 */
#include "lobby/OpenLink.h"

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "lobby/Settings.h"
#include "platform/scene/Button.h"
#include "platform/scene/Toggle.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"

namespace kp {

void OpenLink::Start() {
  if (termsToggle) termsToggle->SetIsOn(true);
  RunEveryFrame([this] { Update(); });
}

void OpenLink::Update() {
  // A missing switch counts as not accepted, so the buttons that are set then stay disabled.
  const bool accepted = termsToggle && termsToggle->IsOn();
  for (Button* button : {fblogin, guestlogin})
    if (button) button->interactable = accepted;
}

void OpenLink::OpenTermsLink() {
  context_.PlaySound("click");
  if (context_.gameManager) context_.gameManager->LogMessage("Terms Page");
  context_.services.browser->Open(context_.deployment.webSite + Settings::kTermsPage);
}

}  // namespace kp
