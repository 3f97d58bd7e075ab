/*
 * Gives a label its Hindi font and text when the stored language is 1. The setting is read only
 * when Begin runs, so a later change needs another Begin.
 */
#include "backend/Localisation.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/SettingsKeys.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"

namespace kp {

void Localisation::Begin() {
  Label* label = Owner().GetComponent<Label>();
  if (!label || context_.settings.GetInt(settings_keys::kLanguage, 0) != 1) return;
  const GameManager& gm = *context_.gameManager;
  label->font = useDefaultText ? gm.defaulthindiFont : gm.hindiFont;
  label->text = aText;
}

}  // namespace kp
