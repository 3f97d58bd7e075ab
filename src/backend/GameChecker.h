#pragma once
// The connectivity watch: a download-speed measurement every 5 seconds (the first 1 second
// after the watch starts), a check every frame that the device is online and, at the table,
// that the table socket is still connected; either loss shows the reconnect popup, and
// reconnecting logs in again, which takes a player who still sits at a table back to it. A
// network loss at the table logs in again by itself once the network is back.
//
// A component of an element on the scene manager's persistent root, with its popup, so it
// watches every scene for the whole run. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class Button;
class GameContext;
class Label;
class ViewElement;

class GameChecker : public Component {
 public:
  // `speedAddress`: a page downloaded whole to measure the speed.
  GameChecker(GameContext& context, std::string speedAddress);
  ~GameChecker() override;

  ViewElement* reconnectPopup = nullptr;
  Label* messageOnPopup = nullptr;
  Button* reconnectingButton = nullptr;
  bool canCheckForSocket = false;

  void Awake() override;
  void SpeedCheck();
  void InternetChecker();
  void ReconnectPopupState(bool state, std::string_view message);
  void ReconnectButtonClicker();

  // KiB per second: whole KiB received over the seconds the request took, to two decimals.
  static double Speed(std::size_t bytes, double seconds);
  // The signal picture for a speed: 0 (strongest) above 100, 1 above 50, 2 above 25, else 3.
  static int SignalIndex(double speed);

 private:
  bool Offline() const;
  void HideLoading();

  GameContext& context_;
  std::string speedAddress_;
  HttpRequestId speedRequest_ = 0;
};

}  // namespace kp
