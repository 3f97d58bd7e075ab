/*
 * Builds two dimming panels under the given parent and switches between them, so that LoadingState
 * leaves at most one active. Each panel carries its own text ticker, which a repeating call on its
 * element drives while it is enabled.
 */
#include "backend/LoadingCanvas.h"

#include <array>
#include <string_view>

#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp {
namespace {

// The last entry equals the first, so the plain word stays for two ticks, 0.4 s, and a full round
// takes 5 x 0.2 s = 1 s.
constexpr std::array<std::string_view, 5> kLoadingSteps = {"Loading", "Loading.", "Loading..",
                                                           "Loading...", "Loading"};

ViewElement& MakePanel(ViewElement& parent, std::string name) {
  ViewElement& panel = parent.CreateChild(std::move(name));
  panel.SetActive(false);
  panel.SetSize({1280.f, 720.f});
  panel.AddComponent<Image>().color = Color::Black().WithAlpha(0.6f);  // dims and catches taps
  ViewElement& text = panel.CreateChild("LoadingText");
  text.SetSize({400.f, 60.f});
  text.AddComponent<Label>().text = std::string(kLoadingSteps[0]);
  // The ticker looks for a Label on its own element, so both components must sit together.
  text.AddComponent<LoadingText>();
  return panel;
}

}  // namespace

LoadingCanvas::LoadingCanvas(ViewElement& parent) {
  ViewElement& withTip = MakePanel(parent, "loadingGO");
  ViewElement& tip = withTip.CreateChild("tip");
  tip.SetLocalPosition({0.f, -80.f, 0.f});
  tip.SetSize({900.f, 60.f});
  tip.AddComponent<Label>();
  loadingGO = withTip.Ref();
  loadingGOWithoutTip = MakePanel(parent, "loadingGOWithoutTip").Ref();
}

void LoadingCanvas::LoadingState(bool isActive, bool tip) {
  ViewElement* withTip = loadingGO.Get();
  ViewElement* withoutTip = loadingGOWithoutTip.Get();
  // With isActive false the tip flag has no effect: the code below turns both panels off.
  if (isActive && !tip) {
    if (withTip) withTip->SetActive(false);
    if (withoutTip) withoutTip->SetActive(true);
    return;
  }
  if (withTip) withTip->SetActive(isActive);
  if (withoutTip) withoutTip->SetActive(false);
}

bool LoadingCanvas::IsShown() const {
  const ViewElement* withTip = loadingGO.Get();
  const ViewElement* withoutTip = loadingGOWithoutTip.Get();
  return (withTip && withTip->ActiveSelf()) || (withoutTip && withoutTip->ActiveSelf());
}

void LoadingText::OnEnable() {
  Owner().InvokeRepeating("LoadingText", 0.f, 0.2f, [this] { ShowNext(); });
}

void LoadingText::OnDisable() { Owner().CancelInvoke("LoadingText"); }

void LoadingText::ShowNext() {
  if (Label* label = Owner().GetComponent<Label>()) label->text = std::string(kLoadingSteps[step_]);
  // The remainder takes step 4 back to 0, keeping the index inside the table.
  step_ = (step_ + 1) % kLoadingSteps.size();
}

}  // namespace kp
