/*
 * Registers a builder that fills the loading scene and hands its widgets to a LoadLevel component
 * on the scene's root. The three Build functions each create one group of elements and store
 * pointers to them in LoadLevel's fields. Begin runs last, once those fields are set.
 */
#include "scenes/LoadingScene.h"

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/LoadLevel.h"
#include "backend/URL.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/services/Services.h"
#include "scenes/SceneParts.h"

namespace kp {
namespace {

using namespace scene_parts;

void BuildBar(ViewElement& root, LoadLevel& level) {
  level.loadingSlider = &Bar(root, "LoadingSlider", {0.f, -170.f}, {760.f, 30.f});
  Label& percent = Text(root, "Percent", {440.f, -170.f}, {100.f, 40.f}, "0%", 24, kGold);
  // The label follows the slider through this listener, so code that moves the bar need not touch
  // the percentage. Label and slider share the same root, which the captured reference relies on.
  level.loadingSlider->onValueChanged.AddListener(
      [&percent](float value) { percent.text = LoadLevel::SliderPercentText(value); });
  level.loadingText = &Text(root, "LoadingText", {0.f, -220.f}, {900.f, 40.f}, "", 24);
  level.versionText = &Text(root, "VersionText", {560.f, -335.f}, {140.f, 30.f}, "", 18);
  level.versionText->alignment = TextAlign::MiddleRight;
}

void BuildUpgrade(ViewElement& root, LoadLevel& level, GameContext& context) {
  ViewElement& popup = Popup(root, "UpgradePopup", {620.f, 320.f}, "Update available");
  ViewElement& panel = *popup.Find("Panel");
  Text(panel, "Message", {0.f, 20.f}, {560.f, 90.f},
       "A new version of the game is out.\nPlease update it to go on playing.", 24);
  LabelledButton update = ButtonNode(panel, "UpdateButton", {0.f, -100.f}, {240.f, 64.f}, "Update");
  // The store address is asked for at the press, not when the popup is built.
  update.button->onClick.AddListener([&context] {
    context.PlaySound("click");
    context.services.browser->Open(context.deployment.StoreAddress());
  });
  level.upgradeGO = &popup;
}

void BuildMaintenance(ViewElement& root, LoadLevel& level) {
  ViewElement& popup = Popup(root, "MaintenancePopup", {700.f, 360.f}, "Maintenance");
  ViewElement& panel = *popup.Find("Panel");
  level.defaultmaintenanceText = &Text(panel, "DefaultText", {0.f, 60.f}, {620.f, 80.f}, "", 24);
  level.maintenanceText = &Text(panel, "TimeText", {0.f, -40.f}, {620.f, 160.f}, "", 24);
  // Lets the time text carry markup; the default text above it is left as it was.
  level.maintenanceText->richText = true;
  level.maintenanceGO = &popup;
}

}  // namespace

void LoadingScene::Register(SceneManager& scenes, GameContext& context, Options options) {
  // The builder is kept and run later, so the options are copied into it while the context is held
  // by reference.
  scenes.Register(context.url->LOADING_SCENE, [&context, options](Scene& scene) {
    ViewElement& root = scene.Root();
    Backdrop(root, "Loading");
    // The path is dereferenced unchecked: Backdrop must have made a "Backdrop" child with a
    // "Subtitle" under it.
    KeyedText(context, *root.Find("Backdrop/Subtitle"), "loading_title");
    LoadLevel& level = root.AddComponent<LoadLevel>(context);
    level.timer = options.timer;
    BuildBar(root, level);
    BuildUpgrade(root, level, context);
    BuildMaintenance(root, level);
    level.Begin();
  });
}

}  // namespace kp
