/*
 * Turns the player's choice into a stored setting and a loaded text table, then makes sure the
 * login scene follows.
 */
#include "backend/LoadLocalizations.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/LocalizationManager.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/SettingsStore.h"

namespace kp {

void LoadLocalizations::Begin() { context_.gameManager->loadingCanvas->LoadingState(false, false); }

// The chosen language's text table comes with the choice; loading it opens the login scene.
void LoadLocalizations::Choose(int language) {
  context_.gameManager->loadingCanvas->LoadingState(true, false);
  context_.settings.SetInt(settings_keys::kLanguage, language);
  if (context_.localization)
    context_.localization->LoadLocalizedText(language == 1 ? LocalizationManager::kHindiTable
                                                           : LocalizationManager::kEnglishTable);
  // The table load asks for the login scene itself once a table has been read; this line covers a
  // null manager or two unreadable tables without asking twice.
  if (!context_.scenes.LoadPending()) context_.scenes.Load(context_.url->LOGIN_SCENE);
}

}  // namespace kp
