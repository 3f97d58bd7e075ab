#pragma once

#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

class Toggle;

// Keeps at most one of its toggles on. Toggles and group may die in any order.
class ToggleGroup : public Component {
 public:
  ~ToggleGroup() override;
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  Toggle* ActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  const std::vector<Toggle*>& Toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void Register(Toggle& t);
  void Unregister(Toggle& t);
  void TurnedOn(Toggle& t);
  std::vector<Toggle*> toggles_;
};

// An on/off switch; onValueChanged gets the new state.
class Toggle : public Component {
 public:
  Toggle() = default;
  Toggle(const Toggle& other);
  ~Toggle() override;
  std::unique_ptr<Component> Clone() const override;

  bool interactable = true;
  std::string shortcut;  // as on a Button
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  // Notifies the listeners when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  // A tap: flips the state when usable (a grouped toggle that is on and may not switch off
  // stays on). Returns whether it was usable.
  bool Click();

  ToggleGroup* Group() const { return group_; }
  void SetGroup(ToggleGroup* group);

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  bool isOn_ = false;
  ToggleGroup* group_ = nullptr;
};

}  // namespace kp
