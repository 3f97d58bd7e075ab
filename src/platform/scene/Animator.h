#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

// The animation-state holder: named bool flags ("isopen"), triggers and a current state name.
// The animations themselves are the renderer's (or a scene's) business: they read the flags and
// triggers, or listen to onChanged, and set the state name.
//
// The flag "isopen" is the popup convention: its changes go to the scene manager's PopupStack,
// which makes the panel modal while it is open.
class Animator : public CloneableComponent<Animator> {
 public:
  // A function, not a constant: the window module then keeps no copy of its own.
  static constexpr std::string_view OpenFlag() { return "isopen"; }

  Event<> onChanged;  // after every flag, trigger or state change
  // A dialog asks about what is open under it (a purchase to confirm over the package list):
  // it opens over that popup instead of closing it, and the popup is modal again once the
  // dialog is answered.
  bool dialog = false;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  // Returns whether the trigger was set, and clears it.
  bool ConsumeTrigger(std::string_view name);
  void Play(std::string stateName);
  const std::string& StateName() const { return state_; }
  const std::map<std::string, bool, std::less<>>& Flags() const { return flags_; }

 private:
  void ReportOpen(bool open);

  std::map<std::string, bool, std::less<>> flags_;
  std::set<std::string, std::less<>> triggers_;
  std::string state_;
};

}  // namespace kp
