/*
 * Watches the connection from two clocks. SpeedCheck() periodically downloads a page and records
 * in the GameManager whether an answer came; InternetChecker() reads that every frame, together
 * with the device's state, the socket flag and the active scene, and sets the popup.
 * canCheckForSocket remembers that the socket was up at the table, canDoAutoLogin that the network
 * was lost. ReconnectButtonClicker() clears both before logging in again.
 */
#include "backend/GameChecker.h"

#include <cmath>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/LoginManager.h"
#include "backend/URL.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"

namespace kp {

GameChecker::GameChecker(GameContext& context, std::string speedAddress)
    : context_(context), speedAddress_(std::move(speedAddress)) {}

GameChecker::~GameChecker() {
  // The pending callback holds this, so it must not run after destruction. An id of 0 means no
  // request is out.
  if (speedRequest_) context_.http.Cancel(speedRequest_);
}

void GameChecker::Awake() {
  Owner().InvokeRepeating("SpeedCheck", 1.f, 5.f, [this] { SpeedCheck(); });
  RunEveryFrame([this] { InternetChecker(); });
}

double GameChecker::Speed(std::size_t bytes, double seconds) {
  if (seconds <= 0) return 0;
  // The integer division drops a partial KiB, so a body under 1024 bytes measures 0. For example,
  // 153600 bytes in 1.7 s are 150 / 1.7 = 88.235, rounded to 88.24.
  const double kib = static_cast<double>(bytes / 1024);
  return std::round(kib / seconds * 100.0) / 100.0;
}

int GameChecker::SignalIndex(double speed) {
  // The bounds are exclusive: exactly 100 gives 1 and exactly 25 gives 3.
  if (speed > 100) return 0;
  if (speed > 50) return 1;
  if (speed > 25) return 2;
  return 3;
}

// One measurement at a time: a slow answer is not overtaken by the next.
void GameChecker::SpeedCheck() {
  if (speedRequest_) return;
  // Unscaled time keeps a paused or slowed game from distorting the measurement.
  const double sentAt = GetEngine().UnscaledTime();
  speedRequest_ = context_.http.GetBytes(speedAddress_, nullptr, [this, sentAt](const HttpResult& r) {
    speedRequest_ = 0;
    GameManager& gm = *context_.gameManager;
    // A server that answers, even with an error status, is reached: only no answer is offline.
    if (!r.ok && r.status == 0) {
      if (context_.url) context_.url->DebugPrint("Not Connected to Internet");
      gm.isConnectedToInternet = false;
      return;
    }
    gm.internetSpeed = Speed(r.body.size(), GetEngine().UnscaledTime() - sentAt);
    gm.isConnectedToInternet = true;
  });
}

bool GameChecker::Offline() const {
  // Either sign is enough. After an unanswered measurement this stays true until a later one is
  // answered, even if the device already reports a network.
  return context_.services.device->NetworkReachability() == Reachability::NotReachable ||
         !context_.gameManager->isConnectedToInternet;
}

void GameChecker::HideLoading() { context_.gameManager->loadingCanvas->LoadingState(false, false); }

void GameChecker::InternetChecker() {
  GameManager& gm = *context_.gameManager;
  const URL& url = *context_.url;
  const std::string& scene = context_.scenes.ActiveName();
  if (Offline()) {
    if (reconnectingButton) reconnectingButton->interactable = false;
    // A lost network also counts as a lost socket; clearing canCheckForSocket with it keeps the
    // server message from following once the network is back.
    gm.isSocketConnectedToServer = false;
    canCheckForSocket = false;
    HideLoading();
    ReconnectPopupState(true, "Please connect to Internet!");
    gm.canDoAutoLogin = true;
    return;
  }
  if (scene == url.TABLE_SCENE) {
    // True only on the change from connected to lost, so the popup is raised once per loss and not
    // while the first connection is still being made.
    if (!gm.isSocketConnectedToServer && canCheckForSocket) {
      canCheckForSocket = false;
      ReconnectPopupState(true, "Connection failed from Server!");
      HideLoading();
    } else {
      canCheckForSocket = gm.isSocketConnectedToServer;
    }
    if (reconnectingButton) reconnectingButton->interactable = true;
    // Set by an earlier offline frame: the first online frame at the table logs in without a
    // click.
    if (gm.canDoAutoLogin) ReconnectButtonClicker();
  } else if (scene == url.MAIN_MENU_SCENE) {
    // Here the popup is left as it is, and reconnecting waits for the button.
    if (reconnectingButton) reconnectingButton->interactable = true;
    canCheckForSocket = false;
  } else if (scene == url.LOADING_SCENE || scene == url.LOGIN_SCENE || scene == url.SLOTS_SCENE) {
    // Passing the label's own text back hides the popup without changing its message.
    ReconnectPopupState(false, messageOnPopup ? messageOnPopup->text : "");
    canCheckForSocket = false;
  }
}

void GameChecker::ReconnectPopupState(bool state, std::string_view message) {
  if (messageOnPopup) messageOnPopup->text = message;
  if (reconnectPopup) reconnectPopup->SetActive(state);
}

void GameChecker::ReconnectButtonClicker() {
  GameManager& gm = *context_.gameManager;
  // Cleared before the login starts, or InternetChecker() would begin another one on the next
  // frame.
  gm.canDoAutoLogin = false;
  ReconnectPopupState(false, messageOnPopup ? messageOnPopup->text : "");
  gm.isSocketConnectedToServer = false;
  canCheckForSocket = false;
  LoginManager& login = context_.MakeLoginManager();
  if (gm.isFacebookLogin)
    login.LoginWithFacebook();
  else
    login.GuestLoginCO();
}

}  // namespace kp
