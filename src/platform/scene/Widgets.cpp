/*
 * Holds the state changes behind the scene's controls: buttons, toggles and their groups, sliders,
 * text fields and animator flags. A toggle, slider or text field stores a changed value before it
 * calls its listeners, so a listener reads the new state, and an unchanged value notifies nobody.
 * Clicks on buttons and toggles must first pass the canvas groups of the element and its
 * ancestors. A toggle and its group point at each other, so joining, leaving and the destruction
 * of either side update both.
 */
#include <algorithm>
#include <cmath>

#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/InputField.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp {

// --- CanvasGroup

float CanvasGroup::EffectiveAlpha(const ViewElement& element) {
  float alpha = 1.f;
  // Nested groups multiply: 0.5 on the element and 0.5 on its parent give 0.25.
  for (const ViewElement* e = &element; e; e = e->Parent())
    if (auto* g = e->GetComponent<CanvasGroup>()) alpha *= g->alpha;
  return alpha;
}

// One refusing group anywhere from the element up to the root blocks input; an inner group cannot
// allow it again.
bool CanvasGroup::AllowsInput(const ViewElement& element) {
  for (const ViewElement* e = &element; e; e = e->Parent())
    if (auto* g = e->GetComponent<CanvasGroup>(); g && (!g->interactable || !g->blocksRaycasts))
      return false;
  return true;
}

// --- Button

bool Button::CanClick() const {
  return interactable && Owner().ActiveInHierarchy() && CanvasGroup::AllowsInput(Owner());
}

bool Button::Click() {
  if (!CanClick()) return false;
  onClick.Invoke();
  return true;
}

// --- Toggle and ToggleGroup

ToggleGroup::~ToggleGroup() {
  // Toggles may outlive their group, and their destructors would otherwise call Unregister on a
  // destroyed one.
  for (Toggle* t : toggles_) t->group_ = nullptr;
}

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->IsOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  // Walks a copy, because Set can run listeners, and one that joins or leaves the group would
  // invalidate iterators into toggles_.
  const auto toggles = toggles_;
  for (Toggle* t : toggles) t->Set(false, notify);
}

void ToggleGroup::Register(Toggle& t) {
  if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) { std::erase(toggles_, &t); }

// The others are notified even when `on` itself was set without notification. Turning one off
// never leads back here, so the recursion ends.
void ToggleGroup::TurnedOn(Toggle& on) {
  const auto toggles = toggles_;
  for (Toggle* t : toggles)
    if (t != &on) t->Set(false, true);
}

Toggle::Toggle(const Toggle& other)
    : Component(other),
      interactable(other.interactable),
      onValueChanged(other.onValueChanged),
      isOn_(other.isOn_) {
  // Joining through SetGroup puts the copy in the group's list. A copy that is on counts as just
  // turned on, so the group's other toggles go off, the original included.
  SetGroup(other.group_);
}

Toggle::~Toggle() {
  if (group_) group_->Unregister(*this);
}

std::unique_ptr<Component> Toggle::Clone() const { return std::make_unique<Toggle>(*this); }

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

bool Toggle::Click() {
  if (!interactable || !Owner().ActiveInHierarchy() || !CanvasGroup::AllowsInput(Owner()))
    return false;
  // The click counts as handled although nothing changes: a group without allowSwitchOff keeps its
  // lit toggle on.
  if (isOn_ && group_ && !group_->allowSwitchOff) return true;
  Set(!isOn_, true);
  return true;
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (group_ == group) return;
  if (group_) group_->Unregister(*this);
  group_ = group;
  if (group_) {
    group_->Register(*this);
    if (isOn_) group_->TurnedOn(*this);
  }
}

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  isOn_ = on;
  // The others go off first, so their events arrive before this toggle's own.
  if (on && group_) group_->TurnedOn(*this);
  if (notify) onValueChanged.Invoke(on);
}

// --- Slider

float Slider::Clamp(float v) const {
  if (wholeNumbers) v = std::round(v);
  // std::clamp is undefined when the upper bound is below the lower. With min 5 and max 2 the
  // result is 5.
  return std::clamp(v, min_, std::max(min_, max_));
}

void Slider::Set(float v, bool notify) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  min_ = v;
  // Fits the old value into the new range: 3 becomes 5 when the minimum rises to 5, and listeners
  // hear of it.
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}

float Slider::NormalizedValue() const {
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f;
}

// --- InputField

std::string InputField::Limit(std::string text) const {
  if (characterLimit <= 0) return text;
  int points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes do not count, so a cut falls between code points. With a limit of
    // 2, "aéb" (4 bytes) is cut at byte 3 to "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++points > characterLimit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

void InputField::SetText(std::string text) {
  text = Limit(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) { text_ = Limit(std::move(text)); }

void InputField::Submit() {
  // Both events get the same text, even if an onEndEdit listener changes the field.
  const std::string text = text_;
  onEndEdit.Invoke(text);
  onSubmit.Invoke(text);
}

// --- Animator

void Animator::SetBool(std::string_view name, bool value) {
  auto it = flags_.find(name);
  if (it == flags_.end())
    flags_.emplace(std::string(name), value);
  else
    it->second = value;
  // Fires even when the flag already had this value; the popups are told only after these
  // listeners have run.
  onChanged.Invoke();
  if (name == kOpenFlag) ReportOpen(value);
}

void Animator::ReportOpen(bool open) {
  SceneManager* scenes = HasOwner() ? Owner().Scenes() : nullptr;
  if (!scenes) return;
  if (open)
    scenes->Popups().Opened(Owner());
  else
    scenes->Popups().Closed(Owner());
}

bool Animator::GetBool(std::string_view name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second;
}

void Animator::SetTrigger(std::string_view name) {
  triggers_.emplace(name);
  onChanged.Invoke();
}

void Animator::ResetTrigger(std::string_view name) {
  if (auto it = triggers_.find(name); it != triggers_.end()) triggers_.erase(it);
}

bool Animator::IsTriggerSet(std::string_view name) const { return triggers_.contains(name); }

// Reading clears the trigger, so one SetTrigger satisfies one consumer, and setting it twice
// before that still counts once.
bool Animator::ConsumeTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end()) return false;
  triggers_.erase(it);
  return true;
}

void Animator::Play(std::string stateName) {
  state_ = std::move(stateName);
  onChanged.Invoke();
}

}  // namespace kp
