/*
 * Shows queued messages one after another in a single reused panel. Show appends to waiting_ and
 * starts ShowNext when the panel is idle; ShowNext fills the panel and runs a tween sequence whose
 * completion calls Finish, which hides the panel and calls ShowNext again. showing_ stays true
 * through both fades, so a message arriving during a fade-out still waits.
 */
#include "platform/desktop/WindowToast.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/desktop/TextLines.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

constexpr int kFontSize = 24;
constexpr float kLineHeight = 32.f;
constexpr float kMaxTextWidth = 900.f;
constexpr std::size_t kMaxLines = 4;
constexpr float kPadding = 24.f;
// The y of the panel's middle, so a taller toast grows both up and down. At four lines it is 152
// high and spans -316 to -164, inside the 720-unit canvas.
constexpr float kBottomY = -240.f;
constexpr Color kPanelColor{0.08f, 0.08f, 0.08f, 0.88f};

}  // namespace

// The panel is made once, transparent and inactive; its text lines come later, from Line.
WindowToast::WindowToast(ViewElement& layer) {
  ViewElement& panel = layer.CreateChild("Toast");
  panel.SetLocalPosition({0.f, kBottomY, 0.f});
  auto& group = panel.AddComponent<CanvasGroup>();
  group.alpha = 0.f;
  group.interactable = false;
  group.blocksRaycasts = false;
  auto& image = panel.AddComponent<Image>();
  image.sprite = "ui:panel";
  image.color = kPanelColor;
  image.raycastTarget = false;
  panel.SetActive(false);
  panel_ = panel.Ref();
}

WindowToast::~WindowToast() {
  // Nothing is left to destroy when the layer went first.
  if (ViewElement* panel = panel_.Get()) panel->Destroy();
}

float WindowToast::StaySeconds(int durationCode) {
  return durationCode == 3 ? kLongSeconds : kShortSeconds;
}

void WindowToast::Show(std::string_view message, int durationCode) {
  if (!panel_) {
    spdlog::info("toast ({}): {}", durationCode, message);
    return;
  }
  waiting_.push_back({std::string(message), durationCode});
  if (!showing_) ShowNext();
}

// Must not be called while a toast is up: it refills the panel and starts a new sequence on it. An
// empty queue ends the chain.
void WindowToast::ShowNext() {
  ViewElement* panel = panel_.Get();
  if (!panel || waiting_.empty()) return;
  Pending next = std::move(waiting_.front());
  waiting_.pop_front();
  showing_ = true;
  Fill(next.message);
  if (ViewElement* layer = panel->Parent()) layer->SetAsLastSibling();
  panel->SetActive(true);
  auto& group = *panel->GetComponent<CanvasGroup>();
  group.alpha = 0.f;
  // The stay does not include the fades: a short toast is up for 0.2 + 2 + 0.2 = 2.4 s, a long one
  // for 3.9 s.
  Tweens::NewSequence(*panel)
      .Append(Tweens::Fade(group, 1.f, kFadeSeconds))
      .AppendInterval(StaySeconds(next.durationCode))
      .Append(Tweens::Fade(group, 0.f, kFadeSeconds))
      .SetUnscaledTime()
      .OnComplete([this] { Finish(); });
}

void WindowToast::Finish() {
  // Cleared before ShowNext, which sets it again if a toast is waiting; otherwise the next Show
  // finds the panel idle.
  showing_ = false;
  if (ViewElement* panel = panel_.Get()) panel->SetActive(false);
  ShowNext();
}

void WindowToast::Fill(const std::string& message) {
  std::vector<std::string> text = WrapText(message, kFontSize, kMaxTextWidth, kMaxLines);
  // WrapText gives no lines for empty text; one blank line keeps the panel at a normal height of
  // 32 + 24 = 56.
  if (text.empty()) text.emplace_back();
  float widest = 0.f;
  for (const std::string& line : text) widest = std::max(widest, EstimateTextWidth(line, kFontSize));
  const float height = static_cast<float>(text.size()) * kLineHeight;
  // A full padding goes on the left and right but half of it above and below. Two lines make the
  // panel 88 high, with the lines at y 16 and -16.
  panel_.Get()->SetSize({widest + 2 * kPadding, height + kPadding});
  // Goes past the new text to the lines of earlier, longer toasts so that they are hidden.
  for (std::size_t i = 0; i < std::max(text.size(), lines_.size()); ++i) {
    ViewElement& line = Line(i);
    line.SetActive(i < text.size());
    if (i >= text.size()) continue;
    line.GetComponent<Label>()->text = text[i];
    line.SetSize({widest, kLineHeight});
    line.SetLocalPosition({0.f, height / 2 - (static_cast<float>(i) + 0.5f) * kLineHeight, 0.f});
  }
}

// Makes missing lines up to the index and keeps them for later toasts.
ViewElement& WindowToast::Line(std::size_t index) {
  while (lines_.size() <= index) {
    ViewElement& line = panel_.Get()->CreateChild("Line" + std::to_string(lines_.size()));
    auto& label = line.AddComponent<Label>();
    label.fontSize = kFontSize;
    label.color = Color::White();
    lines_.push_back(line.Ref());
  }
  return *lines_[index].Get();
}

}  // namespace kp
