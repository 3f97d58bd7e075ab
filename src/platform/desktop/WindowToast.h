#pragma once
// The toast drawn in the window: a dark rounded panel ("ui:panel") of text near the bottom of
// the canvas that fades in, stays 2 s (code 2) or 3.5 s (code 3) and fades out, all on the
// engine's tweens, so the frame loop never waits for it. It runs on wall time, as the system's
// toast would: a game that stops its clock (time scale 0) does not keep a toast up. A toast
// asked for while one is up waits its turn and follows it. The panel takes no input: whatever
// lies below it stays pressable.
//
// Owned by the Services bundle. Its elements live under the layer it is given (the window
// services' layer on the persistent root) and are destroyed with the toast; when the layer goes
// first (the scene manager ended), toasts only reach the log.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/ElementRef.h"
#include "platform/services/Toast.h"

namespace kp {

class ViewElement;

class WindowToast final : public Toast {
 public:
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kShortSeconds = 2.f;
  static constexpr float kLongSeconds = 3.5f;

  explicit WindowToast(ViewElement& layer);
  ~WindowToast() override;

  void Show(std::string_view message, int durationCode) override;

  // How long a toast of the code stays fully shown: code 3 is long, any other short.
  static float StaySeconds(int durationCode);
  // The toast being shown (or fading), and how many wait behind it.
  bool IsShowing() const { return showing_; }
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Pending {
    std::string message;
    int durationCode;
  };

  void ShowNext();
  void Fill(const std::string& message);
  ViewElement& Line(std::size_t index);
  void Finish();

  ElementRef panel_;
  std::vector<ElementRef> lines_;
  std::deque<Pending> waiting_;
  bool showing_ = false;
};

}  // namespace kp
