/*
 * Queues dialogs and draws them one at a time with a single set of elements, built once and
 * refilled per dialog. Show passes through Enqueue to waiting_; ShowNext moves the front entry
 * into current_, lays it out with Fill and raises the Open flag. Press ends the dialog, runs the
 * callback and calls ShowNext again, so the queue drains itself. showing_ ties these together: it
 * is true from ShowNext until Press, and both Enqueue and the back-key listener consult it.
 */
#include "platform/desktop/WindowAlert.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/core/Engine.h"
#include "platform/desktop/TextLines.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

constexpr float kCanvasWidth = 1280.f;
constexpr float kCanvasHeight = 720.f;
constexpr float kBoxWidth = 640.f;
constexpr float kPadding = 28.f;
constexpr int kTitleSize = 30;
constexpr int kMessageSize = 24;
constexpr float kTitleHeight = 44.f;
constexpr float kLineHeight = 32.f;
constexpr float kButtonHeight = 60.f;
constexpr float kButtonWidth = 220.f;
constexpr float kButtonGap = 40.f;
constexpr float kFadeSeconds = 0.15f;
// Keeps the tallest box on the canvas: 12 lines give 28 + 44 + 384 + 28 + 60 + 28 = 572 units of
// the 720.
constexpr std::size_t kMaxMessageLines = 12;

constexpr Color kDim{0.f, 0.f, 0.f, 0.6f};
constexpr Color kBoxColor{0.16f, 0.12f, 0.2f, 1.f};
constexpr Color kButtonColor{0.85f, 0.6f, 0.12f, 1.f};

Label& AddLabel(ViewElement& element, int fontSize) {
  auto& label = element.AddComponent<Label>();
  label.fontSize = fontSize;
  label.color = Color::White();
  return label;
}

// The caption is a child named "Text" because Fill looks it up by that name for each dialog;
// renaming it here means changing Fill too.
ViewElement& MakeButton(ViewElement& box, std::size_t index) {
  ViewElement& element = box.CreateChild("Button" + std::to_string(index));
  element.SetSize({kButtonWidth, kButtonHeight});
  auto& image = element.AddComponent<Image>();
  image.sprite = "ui:button";
  image.color = kButtonColor;
  element.AddComponent<Button>();
  ViewElement& text = element.CreateChild("Text");
  text.SetSize({kButtonWidth, kButtonHeight});
  AddLabel(text, kMessageSize);
  return element;
}

}  // namespace

// Builds the elements a dialog can need except the message lines, which MessageLine adds on
// demand. The panel stays inactive until ShowNext.
WindowAlert::WindowAlert(ViewElement& layer) {
  ViewElement& panel = layer.CreateChild("Alert");
  panel.SetSize({kCanvasWidth, kCanvasHeight});
  panel.AddComponent<CanvasGroup>();
  // The dim takes the presses meant for whatever lies below the dialog.
  auto& dim = panel.AddComponent<Image>();
  dim.color = kDim;
  dim.raycastTarget = true;
  // A popup by the house convention, so the back key closes it as its last button would (the
  // "no" of a question), and nothing behind it reacts meanwhile.
  auto& animator = panel.AddComponent<Animator>();
  animator.dialog = true;
  // Press clears showing_ before it lowers the flag, so the change Press makes itself is not taken
  // for the back key and cannot press twice. The check for empty buttons keeps size() - 1 from
  // wrapping around.
  animator.onChanged.AddListener([this, &animator] {
    if (showing_ && !animator.GetBool(Animator::OpenFlag()) && !current_.buttons.empty())
      Press(current_.buttons.size() - 1);
  });
  ViewElement& box = panel.CreateChild("Box");
  auto& boxImage = box.AddComponent<Image>();
  boxImage.sprite = "ui:panel";
  boxImage.color = kBoxColor;
  ViewElement& title = box.CreateChild("Title");
  AddLabel(title, kTitleSize);
  // Index 0 is the ok or yes button and index 1 the no button, the order in which Show fills
  // Dialog::buttons. Press relies on the two orders agreeing.
  for (std::size_t i = 0; i < 2; ++i) {
    ViewElement& button = MakeButton(box, i);
    button.GetComponent<Button>()->onClick.AddListener([this, i] { Press(i); });
    buttons_.push_back(button.Ref());
  }
  panel.SetActive(false);
  panel_ = panel.Ref();
  box_ = box.Ref();
  title_ = title.Ref();
}

WindowAlert::~WindowAlert() {
  // The reference is empty when the layer was destroyed first and took the panel with it.
  if (ViewElement* panel = panel_.Get()) panel->Destroy();
}

void WindowAlert::Show(std::string title, std::string message, AlertButton ok) {
  Enqueue({std::move(title), std::move(message), {std::move(ok)}});
}

void WindowAlert::Show(std::string title, std::string message, AlertButton yes, AlertButton no) {
  Enqueue({std::move(title), std::move(message), {std::move(yes), std::move(no)}});
}

// With the panel gone the dialog is logged and dropped, and its button callbacks do not run.
void WindowAlert::Enqueue(Dialog dialog) {
  if (!panel_) {
    spdlog::info("alert: {} | {}", dialog.title, dialog.message);
    return;
  }
  waiting_.push_back(std::move(dialog));
  if (!showing_) ShowNext();
}

// Starts the oldest waiting dialog. Callers make sure none is up, since current_ is overwritten
// here.
void WindowAlert::ShowNext() {
  ViewElement* panel = panel_.Get();
  if (!panel || waiting_.empty()) return;
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  showing_ = true;
  Fill(current_);
  if (ViewElement* layer = panel->Parent()) layer->SetAsLastSibling();
  panel->SetActive(true);
  panel->GetComponent<Animator>()->SetBool(Animator::OpenFlag(), true);
  auto& group = *panel->GetComponent<CanvasGroup>();
  // The group still holds the alpha of the previous dialog, so it is reset before the fade starts.
  group.alpha = 0.f;
  // Unscaled time lets the dialog fade in even while the game's clock is stopped.
  Tweens::Fade(group, 1.f, kFadeSeconds).SetUnscaledTime();
}

// Sizes the box to its content and places everything from the top down, with y = 0 at the box's
// middle. A two-line message gives a height of 252: the title sits at 76, the lines at 38 and 6,
// the buttons at -68. An empty message has no lines, and the height shrinks to 188.
void WindowAlert::Fill(const Dialog& dialog) {
  std::vector<std::string> text =
      WrapText(dialog.message, kMessageSize, kBoxWidth - 2 * kPadding, kMaxMessageLines);
  const float messageHeight = static_cast<float>(text.size()) * kLineHeight;
  const float height = kPadding + kTitleHeight + messageHeight + kPadding + kButtonHeight + kPadding;
  box_.Get()->SetSize({kBoxWidth, height});
  float top = height / 2 - kPadding;

  ViewElement& title = *title_.Get();
  title.GetComponent<Label>()->text = dialog.title;
  title.SetSize({kBoxWidth - 2 * kPadding, kTitleHeight});
  title.SetLocalPosition({0.f, top - kTitleHeight / 2, 0.f});
  top -= kTitleHeight;

  // Runs over the longer of the new text and the lines made so far, so lines left from a longer
  // message are hidden instead of showing through.
  for (std::size_t i = 0; i < std::max(text.size(), lines_.size()); ++i) {
    ViewElement& line = MessageLine(i);
    line.SetActive(i < text.size());
    if (i >= text.size()) continue;
    line.GetComponent<Label>()->text = text[i];
    line.SetSize({kBoxWidth - 2 * kPadding, kLineHeight});
    line.SetLocalPosition({0.f, top - (static_cast<float>(i) + 0.5f) * kLineHeight, 0.f});
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    ViewElement& button = *buttons_[i].Get();
    button.SetActive(i < dialog.buttons.size());
    if (i < dialog.buttons.size())
      button.Find("Text")->GetComponent<Label>()->text = dialog.buttons[i].text;
  }
  PlaceButtons(dialog.buttons.size(), -height / 2 + kPadding + kButtonHeight / 2);
}

// y is the buttons' middle, not their edge. Two buttons go to -130 and 130, which leaves the
// 40-unit gap between their 220-unit widths; a single one is centred.
void WindowAlert::PlaceButtons(std::size_t count, float y) {
  const float offset = count > 1 ? (kButtonWidth + kButtonGap) / 2 : 0.f;
  for (std::size_t i = 0; i < count && i < buttons_.size(); ++i)
    buttons_[i].Get()->SetLocalPosition({i == 0 ? -offset : offset, y, 0.f});
}

// Line elements are kept and reused by later dialogs, so the number made equals the longest
// message shown so far. The box must still exist.
ViewElement& WindowAlert::MessageLine(std::size_t index) {
  while (lines_.size() <= index) {
    ViewElement& line = box_.Get()->CreateChild("Line" + std::to_string(lines_.size()));
    AddLabel(line, kMessageSize);
    lines_.push_back(line.Ref());
  }
  return *lines_[index].Get();
}

// A press with no dialog up, or on a button the dialog lacks, does nothing.
void WindowAlert::Press(std::size_t index) {
  if (!showing_ || index >= current_.buttons.size()) return;
  // The callback is moved out first because clearing current_ would destroy it.
  std::function<void()> onPress = std::move(current_.buttons[index].onPress);
  showing_ = false;
  current_ = {};
  ViewElement* panel = panel_.Get();
  if (panel) {
    // A press may come during the 0.15 s fade-in, so the panel's tweens are ended before it is
    // hidden.
    Tweens::Kill(*panel);
    panel->GetComponent<Animator>()->SetBool(Animator::OpenFlag(), false);
    panel->SetActive(false);
  }
  if (onPress) {
    try {
      onPress();
    } catch (const std::exception& e) {
      if (panel) panel->GetEngine().ReportError("alert button", e);
    }
  }
  // If the callback called Show, Enqueue has already started the oldest waiting dialog, and
  // starting another would overwrite it.
  if (!showing_) ShowNext();
}

}  // namespace kp
