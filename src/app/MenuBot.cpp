/*
 * Works through the menu in small steps, at most one press that takes effect per look. Think runs
 * on every update but acts only when the next look is due; it first clears what stands over the
 * menu, then follows the path for the table kind and the code. The helpers report whether they
 * acted, and a final step that fails leaves done_ false, so a later look tries it again.
 */
#include "app/MenuBot.h"

#include <vector>

#include "lobby/FillMainMenu.h"
#include "lobby/OpenClosePopup.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

constexpr double kLookEvery = 0.3;  // s of game time between two looks at the menu

bool Press(Button* button) { return button && button->Click(); }

bool Usable(const GetBootAmount* slot) {
  const Button* button = slot->Owner().GetComponent<Button>();
  return slot->Owner().ActiveInHierarchy() && button && button->CanClick();
}

}  // namespace

MenuBot::MenuBot(Engine& engine, const MainMenuView& view, std::string kind, std::string code,
                 std::uint32_t seed)
    : engine_(engine), view_(view), kind_(std::move(kind)), code_(std::move(code)), random_(seed) {
  update_ = engine.AddUpdate([this] { Think(); });
}

void MenuBot::Think() {
  if (done_ || engine_.Time() < nextLook_) return;
  nextLook_ = engine_.Time() + kLookEvery;
  if (CloseNotice()) return;
  const auto type = GetBootAmount::KindOf(kind_);
  if (!type) return;
  // Outside private tables the slot's own press takes the table, so one successful pick ends the
  // work.
  if (*type != GetBootAmount::GameType::Private) {
    done_ = PickSlot(*type);
    return;
  }
  if (OpenPrivatePanel()) return;
  if (!code_.empty()) {
    done_ = JoinByCode();
    return;
  }
  // Creating a private table takes three looks: with the panel opened at 0.0 s, the amount is
  // picked at 0.3 s and the create button pressed at 0.6 s at the earliest.
  if (chosen_.empty()) {
    PickSlot(*type);
    return;
  }
  done_ = Press(view_.createPrivateButton);
}

// A notice over the menu is read and closed first, as a player would.
bool MenuBot::CloseNotice() {
  const FillMainMenu& menu = *view_.menu;
  if (menu.bootedOutPopup && menu.bootedOutPopup->IsOpen()) return Press(view_.bootedOutOkButton);
  for (OpenClosePopup* popup : menu.popups)
    if (popup->IsOpen() && popup != view_.privatePanel) {
      popup->ClosePopup();
      return true;
    }
  return false;
}

bool MenuBot::PickSlot(GetBootAmount::GameType type) {
  std::vector<GetBootAmount*> open;
  for (GetBootAmount* slot : view_.menu->BootAmountList(type))
    if (Usable(slot)) open.push_back(slot);
  // Also keeps size() - 1 below from wrapping around on an empty list.
  if (open.empty()) return false;
  GetBootAmount* slot = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random_)];
  if (!Press(slot->Owner().GetComponent<Button>())) return false;
  // Set only after an accepted click: Think reads an empty chosen_ as an amount still to be
  // picked.
  chosen_ = slot->bootAmount;
  return true;
}

// True means this look was spent on opening the panel and Think stops there; a panel already open
// gives false and lets it go on.
bool MenuBot::OpenPrivatePanel() {
  if (view_.privatePanel->IsOpen()) return false;
  return Press(view_.privateButton);
}

bool MenuBot::JoinByCode() {
  // Typing and joining take separate looks; the button is pressed only once the field reads back
  // exactly the code.
  if (view_.codeInput->Text() != code_) {
    view_.codeInput->SetText(code_);
    return false;
  }
  return Press(view_.joinPrivateButton);
}

}  // namespace kp
