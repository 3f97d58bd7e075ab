/*
 * Registers a builder that puts a backdrop, a LoadLocalizations component and two buttons on the
 * scene's root. The buttons call that component's LoadEnglish or LoadHindi, and Begin runs last,
 * once both are wired.
 */
#include "scenes/SelectLanguageScene.h"

#include "backend/GameContext.h"
#include "backend/LoadLocalizations.h"
#include "backend/URL.h"
#include "platform/scene/Button.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "scenes/SceneParts.h"

namespace kp {

using namespace scene_parts;

void SelectLanguageScene::Register(SceneManager& scenes, GameContext& context) {
  // The scene's name is read from context.url at once, so url must be set before this call.
  scenes.Register(context.url->LANGUAGE_SCENE, [&context](Scene& scene) {
    ViewElement& root = scene.Root();
    Backdrop(root, "Choose your language  \u2022  \u092d\u093e\u0937\u093e \u091a\u0941\u0928\u0947\u0902");
    LoadLocalizations& choice = root.AddComponent<LoadLocalizations>(context);
    LabelledButton english = ButtonNode(root, "EnglishButton", {-180.f, -40.f}, {300.f, 90.f}, "English");
    LabelledButton hindi = ButtonNode(root, "HindiButton", {180.f, -40.f}, {300.f, 90.f},
                                      "\u0939\u093f\u0902\u0926\u0940");
    english.button->onClick.AddListener([&choice] { choice.LoadEnglish(); });
    hindi.button->onClick.AddListener([&choice] { choice.LoadHindi(); });
    choice.Begin();
  });
}

}  // namespace kp
