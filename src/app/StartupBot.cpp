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
  update_ = engine.AddUpdate([this] { PressPending(); });
}

void StartupBot::OnSceneLoaded(const std::string& name) {
  if (name == "SelectLanguage") pendingPress_ = language_ == "hi" ? "HindiButton" : "EnglishButton";
  if (name == "LoginScene") pendingPress_ = "GuestButton";
}

// A frame after the scene came up, as a player's press would come.
void StartupBot::PressPending() {
  if (pendingPress_.empty()) return;
  const std::string name = std::exchange(pendingPress_, "");
  ViewElement* element = scenes_.Find(name);
  Button* button = element ? element->GetComponent<Button>() : nullptr;
  if (!button || !button->Click()) onFailed_("the bot found no \"" + name + "\" to press");
}

}  // namespace kp
