#include "platform/scene/PopupStack.h"

#include <algorithm>

#include "platform/scene/Animator.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

bool Is(const ElementRef& ref, const ViewElement& element) { return ref.Get() == &element; }

const ViewElement& RootOf(const ViewElement& element) {
  const ViewElement* e = &element;
  while (e->Parent()) e = e->Parent();
  return *e;
}

}  // namespace

void PopupStack::ClosePopup(ViewElement& popup) {
  if (Animator* animator = popup.GetComponent<Animator>()) animator->SetBool(Animator::OpenFlag(), false);
}

void PopupStack::Opened(ViewElement& popup) {
  Prune();
  std::erase_if(open_, [&](const ElementRef& r) { return Is(r, popup); });
  // Closing the others may open nothing new, but runs their listeners: work on a copy.
  const std::vector<ElementRef> others = open_;
  open_.push_back(popup.Ref());
  const Animator* animator = popup.GetComponent<Animator>();
  if (animator && animator->dialog) return;
  for (const ElementRef& other : others)
    if (ViewElement* e = other.Get()) ClosePopup(*e);
}

void PopupStack::Closed(ViewElement& popup) {
  std::erase_if(open_, [&](const ElementRef& r) { return r.Expired() || Is(r, popup); });
}

void PopupStack::Prune() const {
  std::erase_if(open_, [](const ElementRef& r) {
    const ViewElement* e = r.Get();
    return !e || !e->ActiveInHierarchy();
  });
}

ViewElement* PopupStack::Topmost() const {
  Prune();
  return open_.empty() ? nullptr : open_.back().Get();
}

bool PopupStack::Admits(const ViewElement& element) const {
  const ViewElement* popup = Topmost();
  if (!popup || &element == popup || element.IsDescendantOf(*popup)) return true;
  // The persistent root is drawn above the active scene: its toasts and alerts stay usable.
  const ViewElement& root = RootOf(element);
  return &root == &scenes_.PersistentRoot() && &RootOf(*popup) != &root;
}

bool PopupStack::Back() {
  if (ViewElement* popup = Topmost()) {
    if (closer_)
      closer_(*popup);
    else
      ClosePopup(*popup);
    // A closer that left the popup open must not leave the key stuck on it.
    if (Topmost() == popup) ClosePopup(*popup);
    return true;
  }
  Scene* scene = scenes_.ActiveScene();
  if (!scene || !scene->BackAction()) return false;
  scene->BackAction()();
  return true;
}

}  // namespace kp
