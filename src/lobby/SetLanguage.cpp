/*
 * Lets the player switch language through a confirmed restart. The stored setting is the
 * reference: the toggles are drawn from it, a change is noticed by comparing with it, and "No"
 * redraws them from it. Only a stored 1 means Hindi; other values show English.
 */
#include "lobby/SetLanguage.h"

#include "backend/GameContext.h"
#include "backend/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/scene/Toggle.h"
#include "platform/services/NativeAlert.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"

namespace kp {

void SetLanguage::Awake() {
  ShowStored();
  for (Toggle* toggle : {engToggle, hiToggle})
    toggle->onValueChanged.AddListener([this](bool) { OnCLickToggle(); });
}

bool SetLanguage::StoredHindi() const { return context_.settings.GetInt(settings_keys::kLanguage) == 1; }

// The toggles form a group: setting one notifies both, so the change is made without notice.
void SetLanguage::ShowStored() {
  const bool hindi = StoredHindi();
  hiToggle->SetIsOnWithoutNotify(hindi);
  engToggle->SetIsOnWithoutNotify(!hindi);
}

void SetLanguage::OnCLickToggle() {
  // One tap can notify both toggles, and asking_ keeps the second notice from opening a second
  // alert. With 0 stored, turning Hindi on differs from the setting and asks; tapping English
  // again matches it and does nothing.
  if (asking_ || hiToggle->IsOn() == StoredHindi()) return;
  asking_ = true;
  context_.services.alert->Show("Notice.", "You will need to restart the app if you switch languages. Continue?",
                                AlertButton{"Yes", [this] { Answer(true); }},
                                AlertButton{"No", [this] { Answer(false); }});
}

void SetLanguage::Answer(bool yes) {
  asking_ = false;
  if (!yes) return ShowStored();
  context_.settings.SetInt(settings_keys::kLanguage, hiToggle->IsOn() ? 1 : 0);
  context_.engine.Quit();
}

}  // namespace kp
