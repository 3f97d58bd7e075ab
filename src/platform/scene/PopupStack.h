#pragma once
// The open popups and the back key, for every scene at once.
//
// A popup is any panel that opens and closes through its Animator flag "isopen" (the popup
// convention): the Animator reports each change here, so a scene's popups need no code of
// their own to take part. While one is open it is modal: the input layer routes presses and
// key shortcuts only to it (and to what is drawn above the scene, toasts and alerts). One
// opens at a time: opening a popup closes the one that was open, except that a dialog
// (Animator::dialog) opens over it and leaves it to be topmost again when answered.
//
// The back key (Escape on a desktop) calls Back(): it closes the topmost open popup or, when
// none is open, runs the active scene's own back action. A scene registers that action while
// it is built:
//
//     scene.SetBackAction([&t] { t.OpenLeaveCanvas(); });
//
// and it ends with the scene. Owned by the SceneManager (SceneManager::Popups()).

#include <functional>
#include <vector>

#include "platform/scene/ElementRef.h"

namespace kp {

class SceneManager;
class ViewElement;

class PopupStack {
 public:
  // How a popup is closed by the back key; by default its "isopen" flag is set false. The app
  // hangs its closing sound here.
  using Closer = std::function<void(ViewElement& popup)>;

  explicit PopupStack(SceneManager& scenes) : scenes_(scenes) {}

  // From the Animator when a panel's "isopen" flag changes.
  void Opened(ViewElement& popup);
  void Closed(ViewElement& popup);

  // The open popup that takes the input, or null; popups destroyed or hidden meanwhile
  // (their scene ended) no longer count.
  ViewElement* Topmost() const;
  // Whether input landing on the element may reach it: always while no popup is open, else
  // only inside the open popup or in a tree drawn above the popup's.
  bool Admits(const ViewElement& element) const;

  // Closes the topmost popup, else runs the active scene's back action. Returns whether
  // anything took the key.
  bool Back();
  void SetCloser(Closer closer) { closer_ = std::move(closer); }

  static void ClosePopup(ViewElement& popup);

 private:
  void Prune() const;

  SceneManager& scenes_;
  mutable std::vector<ElementRef> open_;  // oldest first
  Closer closer_;
};

}  // namespace kp
