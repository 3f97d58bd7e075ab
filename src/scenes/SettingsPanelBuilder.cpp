/*
 * Builds the settings panel once and hands back the same controller on later calls. Ensure makes a
 * popup under the persistent root, puts Settings and Sharing on the popup's element, then lets the
 * helpers fill the child named "Panel" from top to bottom. The helpers store pointers to images
 * and labels in the components, and the buttons capture those components by reference, which holds
 * because both belong to the same popup. GameManager's sCanvas and settingCanvas are set last, and
 * a set sCanvas is what ends a later call early.
 */
#include "scenes/SettingsPanelBuilder.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "lobby/AudioManager.h"
#include "lobby/OpenClosePopup.h"
#include "lobby/SetLanguage.h"
#include "lobby/Settings.h"
#include "lobby/Sharing.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "scenes/LobbyWidgets.h"

namespace kp {

namespace {

using namespace lobby_ui;

void BuildProfile(ViewElement& panel, Settings& settings) {
  // The name and ID labels start empty; the pointers stored here are how Settings reaches them and
  // the picture.
  settings.settingsProfileImage = &AddImage(Node(panel, "Picture", {-250.f, 135.f}, {84.f, 84.f}), "avatar:default");
  settings.settingsNameText = &TextNode(panel, "Name", {-40.f, 150.f}, {300.f, 30.f}, "", 22,
                                        Color::White(), TextAlign::MiddleLeft);
  settings.settingsIDText = &TextNode(panel, "ID", {-40.f, 117.f}, {300.f, 26.f}, "", 17, kMuted,
                                      TextAlign::MiddleLeft);
}

// A switch drawn as its on or off badge, with its name beside it.
Image& SwitchNode(ViewElement& panel, const char* name, Vec2 position, const char* text, Button*& button) {
  // The badge spans -115 to -75 and the text -55 to 115, so they do not overlap on the 250-wide
  // card. The button goes back through the reference parameter, the badge's image as the result.
  ViewElement& element = Node(panel, name, position, {250.f, 56.f});
  AddImage(element, "ui:panel", kCard);
  button = &element.AddComponent<Button>();
  TextNode(element, "Text", {30.f, 0.f}, {170.f, 50.f}, text, 20, Color::White(), TextAlign::MiddleLeft);
  return AddImage(Node(element, "State", {-95.f, 0.f}, {40.f, 40.f}), "ui:check");
}

void BuildSwitches(GameContext& context, ViewElement& panel) {
  Button* sound = nullptr;
  Button* vibration = nullptr;
  Image& soundImage = SwitchNode(panel, "Sound", {-140.f, 45.f}, "Sound", sound);
  Image& vibrationImage = SwitchNode(panel, "Vibration", {140.f, 45.f}, "Vibration", vibration);
  ToggleSounds& sounds = sound->Owner().AddComponent<ToggleSounds>(context);
  sounds.soundOn = "ui:check";
  sounds.soundOff = "ui:ring";
  sounds.soundButtonImage = &soundImage;
  // Called by hand after the two sprite names and the image are set, so that it runs with those
  // fields in place.
  sounds.OnEnable();
  ToggleVibration& vibrations = vibration->Owner().AddComponent<ToggleVibration>(context);
  vibrations.vibrationOn = "ui:check";
  vibrations.vibrationOff = "ui:ring";
  vibrations.vibrationButtonImage = &vibrationImage;
  vibrations.OnEnable();
  OnClick(sound, [&sounds] { sounds.ToggleSound(); });
  OnClick(vibration, [&vibrations] { vibrations.ToggleVibrations(); });
}

void BuildLanguage(GameContext& context, ViewElement& panel) {
  ViewElement& row = Node(panel, "Language", {0.f, -20.f}, {560.f, 56.f});
  ToggleGroup& group = row.AddComponent<ToggleGroup>();
  Toggle& english = ToggleNode(row, "English", {-140.f, 0.f}, {250.f, 52.f}, "English");
  Toggle& hindi = ToggleNode(row, "Hindi", {140.f, 0.f}, {250.f, 52.f}, "Hindi");
  english.SetGroup(&group);
  hindi.SetGroup(&group);
  // Both toggles have joined the group by the time SetLanguage receives them.
  row.AddComponent<SetLanguage>(context, english, hindi);
}

// A social player invites through the social login's own dialog, a guest through the share sheet.
void BuildLinks(GameContext& context, ViewElement& panel, Settings& settings, Sharing& sharing) {
  struct Link {
    const char* name;
    Vec2 position;
    const char* text;
    std::function<void()> open;
  };
  const Link links[] = {
      {"About", {-190.f, -85.f}, "About us", [&settings] { settings.OpenAboutUsPage(); }},
      {"Terms", {0.f, -85.f}, "Terms", [&settings] { settings.OpenTermsPage(); }},
      {"Rate", {190.f, -85.f}, "Rate us", [&settings] { settings.OpenRateUsPage(); }},
      {"Like", {-190.f, -142.f}, "Like us", [&settings] { settings.OpenFBLikeUsPage(); }},
      {"Support", {0.f, -142.f}, "Support", [&settings] { settings.SendEmail(); }},
      {"Share", {190.f, -142.f}, "Invite friends", [&context, &sharing] {
         // Read at the press, not while building: the panel is built once, and the player may log
         // in or out after that.
         if (context.gameManager->isFacebookLogin) return sharing.FBShare();
         sharing.Share();
       }},
  };
  // The table of links ends with this function, but its entries are const, so the click listener
  // gets a copy of the function and outlives the table.
  for (const Link& link : links)
    OnClick(ButtonNode(panel, link.name, link.position, {175.f, 50.f}, link.text, kBlue, Color::White()).button,
            link.open);
}

}  // namespace

Settings& SettingsPanelBuilder::Ensure(GameContext& context) {
  GameManager& gm = *context.gameManager;
  if (gm.sCanvas) return *gm.sCanvas;
  OpenClosePopup& popup = PopupNode(context, context.scenes.PersistentRoot(), "SettingsPanel",
                                    {640.f, 470.f}, "Settings");
  // The contents go on the child named "Panel", so PopupNode has to make one under that name.
  ViewElement& panel = *popup.Owner().Find("Panel");
  Settings& settings = popup.Owner().AddComponent<Settings>(context);
  Sharing& sharing = popup.Owner().AddComponent<Sharing>(context);
  BuildProfile(panel, settings);
  BuildSwitches(context, panel);
  BuildLanguage(context, panel);
  BuildLinks(context, panel, settings, sharing);
  LabelledButton login = ButtonNode(panel, "Login", {200.f, 135.f}, {150.f, 50.f}, "", kButton);
  Label* loginText = login.label;
  // The caption is asked for each time the popup is shown, because the button is made with an
  // empty text and the login state can change between two openings.
  popup.Owner().OnShown().AddListener([&settings, loginText] { loginText->text = settings.LoginButtonText(); });
  OnClick(login.button, [&settings] { settings.LoginLogout(); });
  OnClick(ButtonNode(panel, "Close", {0.f, -200.f}, {180.f, 50.f}, "Close").button,
          [&gm] { gm.CloseSettingCanvas(); });
  gm.sCanvas = &settings;
  gm.settingCanvas = &popup.Owner();
  return settings;
}

}  // namespace kp
