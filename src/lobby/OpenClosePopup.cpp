/*
 * Turns the popup calls into changes of one Animator flag and lets the flag's change event show or
 * hide the panel, so the calls never touch its visibility themselves. Awake has to run before
 * OpenPopup or ClosePopup, because it sets the animator_ they use.
 */
#include "lobby/OpenClosePopup.h"

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "platform/scene/Animator.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"

namespace kp {

void OpenClosePopup::Awake() {
  animator_ = &Owner().GetOrAddComponent<Animator>();
  animator_->onChanged.AddListener([this] { Follow(); });
  // Matches the panel to the flag at once, without waiting for a first change.
  Follow();
}

void OpenClosePopup::Follow() { Owner().SetActive(IsOpen()); }

void OpenClosePopup::OpenPopup() {
  context_.PlaySound("click");
  animator_->SetBool("isopen", true);
}

void OpenClosePopup::ClosePopup() {
  context_.PlaySound("close-popup");
  animator_->SetBool("isopen", false);
}

bool OpenClosePopup::IsOpen() const { return animator_ && animator_->GetBool("isopen"); }

void OpenClosePopup::OpenStore() {
  context_.services.browser->Open(context_.deployment.StoreAddress());
}

}  // namespace kp
