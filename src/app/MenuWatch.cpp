/*
 * Observes the menu after each drawn frame and reports it as flushed lines on standard output and
 * as pictures. OnMenu hands over a view and resets what was known of the last menu; Look then
 * compares popups with the frame before, takes a waiting popup picture and, once the slots have
 * been usable for a while, prints their places and takes the menu's picture. Popup pictures depend
 * on printSlots, since only PrintPopups queues them.
 */
#include "app/MenuWatch.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "lobby/FillMainMenu.h"
#include "lobby/OpenClosePopup.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

bool Usable(const GetBootAmount& slot) {
  const Button* button = slot.Owner().GetComponent<Button>();
  return slot.Owner().ActiveInHierarchy() && button && button->CanClick();
}

}  // namespace

// menuShot_ is copied from the member screenshot_, not from the parameter, which has been moved
// from by then; this relies on screenshot_ being declared first.
MenuWatch::MenuWatch(Engine& engine, SceneManager& scenes, TableWatch::Window window,
                     std::filesystem::path screenshot, bool printSlots)
    : engine_(engine),
      window_(std::move(window)),
      screenshot_(std::move(screenshot)),
      menuShot_(screenshot_),
      printSlots_(printSlots) {
  scenes.onSceneLoaded.AddListener([&scenes](Scene&) {
    std::printf("scene %s\n", scenes.ActiveName().c_str());
    std::fflush(stdout);
  });
  // After the frame is drawn, so the screenshot holds what the frame showed.
  update_ = engine.Add(Engine::Phase::Render, [this] { Look(); });
}

void MenuWatch::OnMenu(const MainMenuView& view) {
  view_ = view;
  menu_ = view.root->Ref();
  // Negative means the slots have not been seen yet. screenshot_ is not restored here, so the
  // menu's picture is tried once for the whole session, while the slots are printed again for each
  // menu.
  shownAt_ = -1;
  printed_ = false;
  popupsOpen_.clear();
}

// The screenshot shows the menu itself: it waits until no popup stands over it.
void MenuWatch::Look() {
  if (!menu_) return;
  if (printSlots_) PrintPopups();
  ShootOpenedPopup();
  if (!SlotsShown()) return;
  if (shownAt_ < 0) shownAt_ = engine_.Time();
  // Slots first seen at 5.0 s are reported from 6.0 s on. The time is not restarted if they become
  // unusable in between.
  if (engine_.Time() - shownAt_ < kSettle) return;
  if (printSlots_ && !printed_) PrintSlots();
  if (!screenshot_.empty() && !AnyPopupOpen()) TakeScreenshot();
}

bool MenuWatch::AnyPopupOpen() const {
  for (const OpenClosePopup* popup : Popups())
    if (popup->IsOpen()) return true;
  return false;
}

std::vector<OpenClosePopup*> MenuWatch::Popups() const {
  std::vector<OpenClosePopup*> popups = view_.menu->popups;
  // Added to a copy of the menu's list, and last, so PrintPopups takes an open settings panel for
  // the topmost popup.
  if (view_.settingsPanel) popups.push_back(view_.settingsPanel);
  return popups;
}

// Each popup as it opens, beside the menu's own picture: "<menu>-<popup>.png".
void MenuWatch::ShootOpenedPopup() {
  // The wait lets the popup settle. With a menu picture "out/menu.png" and a popup named "Shop"
  // the file becomes "out/menu-Shop.png".
  if (shotPopup_.empty() || menuShot_.empty() || engine_.Time() - shotAt_ < kPopupSettle) return;
  const std::filesystem::path path =
      menuShot_.parent_path() / (menuShot_.stem().string() + "-" + shotPopup_ + ".png");
  // Cleared before saving, so a picture that fails is not tried again each frame.
  shotPopup_.clear();
  if (!window_.saveScreenshot(path)) return;
  std::printf("popup screenshot %s\n", path.c_str());
  std::fflush(stdout);
}

void MenuWatch::PrintPopups() {
  const std::vector<OpenClosePopup*> popups = Popups();
  std::vector<bool> open;
  for (const OpenClosePopup* popup : popups) open.push_back(popup->IsOpen());
  // After OnMenu the remembered list is empty and there is nothing to compare with; then only open
  // popups are printed. States {closed, open} give one line, for the second, and no "closed" line
  // for the first.
  const bool known = open.size() == popupsOpen_.size();
  bool changed = false;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (known ? open[i] == popupsOpen_[i] : !open[i]) continue;
    std::printf("popup %s %s\n", popups[i]->Owner().Name().c_str(), open[i] ? "open" : "closed");
    changed = true;
  }
  popupsOpen_ = std::move(open);
  std::fflush(stdout);
  if (!changed) return;
  // The topmost open popup is pictured, also when the one above it has just closed.
  for (std::size_t i = popups.size(); i-- > 0;)
    if (popupsOpen_[i]) {
      // A popup still waiting for its picture is replaced here and the wait starts again.
      shotPopup_ = popups[i]->Owner().Name();
      shotAt_ = engine_.Time();
      return;
    }
}

// The slots of the Limit kind stand for the whole menu: while none of them is usable, neither
// slots nor the menu's picture are reported.
bool MenuWatch::SlotsShown() const {
  for (const GetBootAmount* slot : view_.menu->BootAmountList(GetBootAmount::GameType::Limit))
    if (Usable(*slot)) return true;
  return false;
}

void MenuWatch::TakeScreenshot() {
  // Emptied before the attempt, so a failed save is logged once and not repeated.
  const std::filesystem::path path = std::exchange(screenshot_, {});
  if (!window_.saveScreenshot(path)) {
    spdlog::error("could not save the screenshot {}", path.string());
    return;
  }
  std::printf("menu screenshot %s\n", path.c_str());
  std::fflush(stdout);
}

void MenuWatch::PrintSlots() {
  printed_ = true;
  for (int kind = 0; kind < GetBootAmount::kGameTypes; ++kind) {
    const auto type = static_cast<GetBootAmount::GameType>(kind);
    for (const GetBootAmount* slot : view_.menu->BootAmountList(type)) {
      if (!Usable(*slot)) continue;
      const Vec2 at = window_.centreInWindow(slot->Owner());
      std::printf("slot %s %s at %ld %ld\n", GetBootAmount::TypeName(type), slot->bootAmount.c_str(),
                  std::lround(at.x), std::lround(at.y));
      // Only the first usable slot of each kind is printed; a kind without one gets no line.
      break;
    }
  }
  std::fflush(stdout);
}

}  // namespace kp
