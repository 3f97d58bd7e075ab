/*
 * Builds the reconnect popup under a new child of the persistent root and puts the GameChecker on
 * that same child, handing it the popup, its message and its button; a press on the button calls
 * back into the checker.
 */
#include "scenes/ConnectivityWatch.h"

#include "backend/GameChecker.h"
#include "backend/GameContext.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "scenes/SceneParts.h"

namespace kp {

using namespace scene_parts;

GameChecker& ConnectivityWatch::Make(GameContext& context, std::string speedAddress) {
  ViewElement& home = context.scenes.PersistentRoot().CreateChild("ConnectivityWatch");
  ViewElement& popup = Popup(home, "ReconnectPopup", {620.f, 300.f}, "Connection lost");
  ViewElement& panel = *popup.Find("Panel");
  Label& message = Text(panel, "Message", {0.f, 20.f}, {560.f, 60.f}, "", 26);
  LabelledButton reconnect =
      ButtonNode(panel, "ReconnectButton", {0.f, -90.f}, {260.f, 64.f}, "Reconnect");
  GameChecker& checker = home.AddComponent<GameChecker>(context, std::move(speedAddress));
  checker.reconnectPopup = &popup;
  checker.messageOnPopup = &message;
  checker.reconnectingButton = reconnect.button;
  // Capturing the checker by reference relies on button and checker living under the same home
  // element.
  reconnect.button->onClick.AddListener([&checker] { checker.ReconnectButtonClicker(); });
  return checker;
}

}  // namespace kp
