/*
 * Animates lobby elements without a caller driving them. Work starts in Awake or OnEnable and then
 * runs by itself: the two text animations as tasks on the owning element, the turn, pulse and zoom
 * as endless tweens, the bob and the texture scroll as per-frame callbacks. The typewriter cuts
 * its text through the two UTF-8 helpers, so a multi-byte character is not split.
 */
#include "lobby/MenuEffects.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"
#include "table/GetButtonList.h"

namespace kp {

namespace {

// Characters, not bytes: a UTF-8 sequence counts once.
int CountCharacters(const std::string& text) {
  int count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::string FirstCharacters(const std::string& text, int count) {
  std::size_t end = 0;
  for (int seen = 0; end < text.size(); ++end) {
    // Stops at the lead byte of the first character not wanted, so continuation bytes stay with
    // theirs: for "aéb" and a count of 2 it stops at byte 3 and keeps "aé". A count beyond the
    // text keeps all of it.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace

void TextTyper::Awake() {
  if (!m_TextComponent) m_TextComponent = Owner().GetComponent<Label>();
  if (m_TextComponent) full_ = m_TextComponent->text;
  Run();
}

void TextTyper::SetText(std::string text) {
  full_ = std::move(text);
  hasTextChanged = true;
}

void TextTyper::Run() {
  Owner().StartTask([](TextTyper& self) -> Task {
    int total = CountCharacters(self.full_);
    self.visible_ = 0;
    for (;;) {
      if (self.hasTextChanged) {
        total = CountCharacters(self.full_);
        self.hasTextChanged = false;
      }
      // The empty text is a step too: with a total of 2 the steps show 0, 1 and 2 characters, and
      // the pause comes once visible_ is 3. A new text keeps visible_, so a shorter one may go
      // straight to the pause.
      if (self.visible_ > total) {
        co_await Seconds{5};
        self.visible_ = 0;
      }
      co_await Seconds{0.1};
      if (self.m_TextComponent) self.m_TextComponent->text = FirstCharacters(self.full_, self.visible_);
      ++self.visible_;
      co_await NextFrame{};
    }
  }(*this));
}

void GenerateRandomTips::Awake() {
  tipText = Owner().GetComponent<Label>();
  tipMessages = {"Earn free chips by watching Ads.", "Multiply your chips by upto 10x in Slots.",
                 "If you are low in chips, try your luck in limit table.",
                 "Daily free bonus in every 4 hours.", "Purchase Deals and it will save your money."};
}

void GenerateRandomTips::OnEnable() {
  if (!tipText) return;
  const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, tipMessages.size() - 1)(random_);
  tipText->text = tipMessages[pick];
}

std::string SelectVariationText::TextFor(int value) {
  static const std::array<const char*, 4> kTexts = {"Selecting a Variation", "Selecting a Variation.",
                                                    "Selecting a Variation..", "Selecting a Variation..."};
  return value >= 0 && value < 4 ? kTexts[static_cast<std::size_t>(value)] : kTexts[0];
}

void SelectVariationText::Awake() { varText = Owner().GetComponent<Label>(); }

void SelectVariationText::Step() {
  // Reading 4 shows the plain text and resets varNum, and the 0 read next shows it again, so a
  // cycle takes five steps, two of them without dots.
  const int read = varNum++;
  if (read < 0 || read > 3) varNum = 0;
  if (varText) varText->text = TextFor(read);
}

void SelectVariationText::OnEnable() {
  if (running_) return;
  running_ = true;
  Owner().StartTask([](SelectVariationText& self) -> Task {
    while (self.running_) {
      self.Step();
      co_await Seconds{0.2};
    }
  }(*this));
}

void SelectVariationText::OnDisable() {
  // Lets the next OnEnable start a new loop; varNum is kept, so the dots go on from where they
  // stopped.
  running_ = false;
  Owner().StopAllTasks();
}

void Rotate::Awake() {
  Tweens::RotateBy(Owner(), {0.f, 0.f, rotateAngle}, rotateTime).SetLoops(-1, LoopType::Incremental);
  Tweens::Scale(Owner(), scale, scaleTime).SetLoops(-1, LoopType::Yoyo);
}

void ZoomInOut::Awake() {
  Tweens::Scale(img->Owner(), 0.f, 1.f).SetLoops(-1, LoopType::Yoyo);
}

void SinMovement::Awake() {
  start_ = GetEngine().Time();
  RunEveryFrame([this] {
    _newPosition = Owner().Position();
    // Adds up a speed, so the height above the start is about 1 - cos(t): 2 units after about 3.14
    // s, back to 0 after about 6.28 s.
    _newPosition.y += static_cast<float>(std::sin(GetEngine().Time() - start_)) * GetEngine().DeltaTime();
    Owner().SetPosition(_newPosition);
  });
}

void wave::Awake() {
  start_ = GetEngine().Time();
  RunEveryFrame([this] { mat->textureOffset = {0.5f * static_cast<float>(GetEngine().Time() - start_), 0.f}; });
}

void ButtonListEnabler::OnEnable() { getButtonList->EnableButtons(); }

}  // namespace kp
