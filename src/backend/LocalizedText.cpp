/*
 * Fills a label from the loaded text table; load the table before Begin, or the label shows the
 * missing-key text.
 */
#include "backend/LocalizedText.h"

#include "backend/LocalizationManager.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp {

void LocalizedText::Begin() {
  Label* label = Owner().GetComponent<Label>();
  if (!label) return;
  label->font = manager_.isHindi ? manager_._hiFont : manager_._enFont;
  label->text = manager_.GetLocalizedValue(key);
}

}  // namespace kp
