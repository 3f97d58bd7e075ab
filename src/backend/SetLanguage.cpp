/*
 * Shows the stored language on both toggles and listens only to the one that is off, so turning it
 * on opens the restart question.
 */
#include "backend/SetLanguage.h"

#include "backend/GameContext.h"
#include "backend/SettingsKeys.h"
#include "platform/scene/Toggle.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"

namespace kp {

SetLanguage::~SetLanguage() { Unwatch(); }

void SetLanguage::Unwatch() {
  if (watched_ && listener_) watched_->onValueChanged.RemoveListener(listener_);
  watched_ = nullptr;
  listener_ = 0;
}

void SetLanguage::Watch() {
  // Removing the earlier listener first keeps one registration, however often Begin or the "No"
  // answer comes here.
  Unwatch();
  if (!engToggle || !hiToggle) return;
  // A missing key reads as 0, so English shows until Hindi is stored.
  const bool hindi = context_.settings.GetInt(settings_keys::kLanguage, 0) == 1;
  hiToggle->SetIsOnWithoutNotify(hindi);
  engToggle->SetIsOnWithoutNotify(!hindi);
  watched_ = hindi ? engToggle : hiToggle;
  listener_ = watched_->onValueChanged.AddListener([this](bool) { OnCLickToggle(); });
}

void SetLanguage::Begin() { Watch(); }

void SetLanguage::OnCLickToggle() {
  context_.services.alert->Show(
      "Notice.", "You will need to restart the app if you switch languages. Continue?",
      AlertButton{"Yes",
                  [this] {
                    context_.settings.SetInt(settings_keys::kLanguage, hiToggle->IsOn() ? 1 : 0);
                    context_.services.device->Quit();
                  }},
      AlertButton{"No", [this] { Watch(); }});
}

}  // namespace kp
