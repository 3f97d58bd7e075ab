/*
 * Turns scene loads and frame updates into button presses: a load only notes the name of a button,
 * and the next update looks it up and clicks it. The same update then follows the login overlay,
 * so one change from shown to hidden gives one failure report.
 */
#include "app/StartupBot.h"

#include <utility>

#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"

namespace kp {

StartupBot::StartupBot(Engine& engine, SceneManager& scenes, std::string language,
                       OnFailed onFailed)
    : scenes_(scenes), language_(std::move(language)), onFailed_(std::move(onFailed)) {
  scenes_.onSceneLoaded.AddListener([this, alive = std::weak_ptr<bool>(alive_)](Scene& s) {
    if (!alive.expired()) OnSceneLoaded(s.Name());
  });
  update_ = engine.AddUpdate([this] {
    PressPending();
    WatchLoginScreen();
  });
}

void StartupBot::WatchLogin(std::function<bool()> logsInByItself,
                            std::function<bool()> overlayShown) {
  logsInByItself_ = std::move(logsInByItself);
  overlayShown_ = std::move(overlayShown);
}

void StartupBot::OnSceneLoaded(const std::string& name) {
  onLoginScreen_ = name == "LoginScene";
  overlaySeen_ = false;
  if (name == "SelectLanguage") pendingPress_ = language_ == "hi" ? "HindiButton" : "EnglishButton";
  if (onLoginScreen_ && !(logsInByItself_ && logsInByItself_())) pendingPress_ = loginButton_;
}

// A frame after the scene came up, as a player's press would come.
void StartupBot::PressPending() {
  if (pendingPress_.empty()) return;
  // Emptied before the click, so a missing or refusing button is reported once and not again on
  // every frame.
  const std::string name = std::exchange(pendingPress_, "");
  ViewElement* element = scenes_.Find(name);
  Button* button = element ? element->GetComponent<Button>() : nullptr;
  if (!button || !button->Click()) onFailed_("the bot found no \"" + name + "\" to press");
}

// Every way a login fails leaves the player on the login screen with the overlay hidden.
void StartupBot::WatchLoginScreen() {
  // A press still waiting means the login has not begun. An overlay hidden from the start reports
  // nothing; shown, shown, hidden reports once, on the third look.
  if (!onLoginScreen_ || !overlayShown_ || !pendingPress_.empty()) return;
  if (overlayShown_()) {
    overlaySeen_ = true;
  } else if (std::exchange(overlaySeen_, false)) {
    onLoginScreen_ = false;
    onFailed_("the login ended on the login screen");
  }
}

}  // namespace kp
