#pragma once
// The alert dialog drawn in the window: a dimmed full-screen panel that takes every press, with
// a box holding the title, the message and one or two buttons. Show returns at once; the frame
// loop goes on while the dialog is up. A pressed button closes the dialog first and then runs
// its callback (on the main thread, where input is handled), so a callback may show the next
// alert. Alerts asked for while one is up wait their turn, first asked first shown. An exception
// escaping a callback is handed to the engine's error handler; the dialog is closed all the same.
//
// Owned by the Services bundle. Its elements live under the layer it is given and are destroyed
// with the alert; when the layer goes first, alerts only reach the log.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/scene/ElementRef.h"
#include "platform/services/NativeAlert.h"

namespace kp {

class ViewElement;

class WindowAlert final : public NativeAlert {
 public:
  explicit WindowAlert(ViewElement& layer);
  ~WindowAlert() override;

  void Show(std::string title, std::string message, AlertButton ok) override;
  void Show(std::string title, std::string message, AlertButton yes, AlertButton no) override;

  bool IsShowing() const { return showing_; }
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Dialog {
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
  };

  void Enqueue(Dialog dialog);
  void ShowNext();
  void Fill(const Dialog& dialog);
  void PlaceButtons(std::size_t count, float bottomY);
  ViewElement& MessageLine(std::size_t index);
  void Press(std::size_t index);

  ElementRef panel_;
  ElementRef box_;
  ElementRef title_;
  std::vector<ElementRef> buttons_;
  std::vector<ElementRef> lines_;
  std::deque<Dialog> waiting_;
  Dialog current_;
  bool showing_ = false;
};

}  // namespace kp
