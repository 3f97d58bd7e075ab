/*
 * Registers a callback that draws the sign-in screen under the scene's root and puts a
 * LoadLoginElements component on that root. Both sign-in buttons call that component, while the
 * blocked-account popup is handed to the context's login manager. Labels, click handlers and the
 * popup are all in place before the component is told to begin.
 */
#include "scenes/LoginScene.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadLoginElements.h"
#include "backend/LoginManager.h"
#include "backend/URL.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Services.h"
#include "scenes/SceneParts.h"

namespace kp {
namespace {

using namespace scene_parts;

ViewElement& BuildBlockedPopup(ViewElement& root, GameContext& context) {
  ViewElement& popup = Popup(root, "BlockedPopup", {640.f, 340.f}, "Account blocked");
  ViewElement& panel = *popup.Find("Panel");
  Text(panel, "Message", {0.f, 30.f}, {580.f, 90.f},
       "Your account has been blocked.\nWrite to us to have it looked at.", 24);
  LabelledButton mail = ButtonNode(panel, "MailButton", {-130.f, -100.f}, {230.f, 60.f}, "Mail us");
  LabelledButton close = ButtonNode(panel, "CloseButton", {130.f, -100.f}, {230.f, 60.f}, "Close");
  mail.button->onClick.AddListener([&context] { context.MakeLoginManager().SendEmail(); });
  // Capturing the popup by reference works because this button sits inside it and goes when it
  // goes.
  close.button->onClick.AddListener([&context, &popup] {
    context.PlaySound("close-popup");
    popup.SetActive(false);
  });
  return popup;
}

}  // namespace

void LoginScene::Register(SceneManager& scenes, GameContext& context) {
  // The name is read at registration, so context.url must already be set by then.
  scenes.Register(context.url->LOGIN_SCENE, [&context](Scene& scene) {
    ViewElement& root = scene.Root();
    Backdrop(root, "Start the game");
    // The path relies on the node names that Backdrop gives; the result is used without a null
    // check.
    KeyedText(context, *root.Find("Backdrop/Subtitle"), "login_subtitle");
    LoadLoginElements& login = root.AddComponent<LoadLoginElements>(context);
    LabelledButton social = ButtonNode(root, "FacebookButton", {0.f, 40.f}, {440.f, 84.f},
                                       "Login with Facebook", kSocial);
    social.label->color = Color::White();
    context.gameManager->LanguageConverter(*social.label, "fesbUk me' jaye -", "Login with Facebook");
    Text(root, "FreeChipsCaption", {-60.f, -25.f}, {300.f, 34.f}, "Free chips on sign-in:", 22);
    // Blank until the component fills it. Left-aligned text starts at x = 140 - 140 / 2 = 70,
    // however long the number is.
    login.fbChipsTextOnly = &Text(root, "FreeChips", {140.f, -25.f}, {140.f, 34.f}, "", 24, kGold);
    login.fbChipsTextOnly->alignment = TextAlign::MiddleLeft;
    LabelledButton guest = ButtonNode(root, "GuestButton", {0.f, -120.f}, {440.f, 84.f},
                                      "Play as Guest");
    KeyedText(context, guest.label->Owner(), "guest_button");
    social.button->onClick.AddListener([&login] { login.FacebookLogin(); });
    guest.button->onClick.AddListener([&login] { login.GuestLogin(); });
    // The login manager belongs to the context and the popup to the scene, so it gets the popup's
    // Ref() and not a plain pointer.
    context.MakeLoginManager().openBlockIDGO = BuildBlockedPopup(root, context).Ref();
    // Escape while the browser is out gives up the sign-in: the overlay would otherwise stay until
    // the browser's deadline.
    scene.SetBackAction([&context] { context.services.socialLogin->CancelLogIn(); });
    // Kept last, so that the chips label and the popup are already there for whatever the start
    // sets off.
    login.Begin();
  });
}

}  // namespace kp
