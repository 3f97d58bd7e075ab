#pragma once
// What an outside observer of the window needs to follow the lobby: each scene as it loads
// ("scene NAME"), each popup of the menu as it opens and closes ("popup NAME open|closed"); once
// the main menu shows its boot amounts with no popup over them, a screenshot of the window
// ("menu screenshot PATH") and where the first slot the player can afford of each kind lies in
// window pixels ("slot KIND AMOUNT at X Y"); and a picture of each popup as it opens, beside
// the menu's ("popup screenshot PATH"). The gui test waits for these lines and clicks where it is
// told, so the click goes through the real window, its canvas mapping and the input routing.
//
// Made by the App for a windowed session; the App hands it each menu as it opens. Lives no
// longer than the session, the scenes and the window it was given.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/TableWatch.h"
#include "platform/core/Subscription.h"
#include "platform/scene/ElementRef.h"
#include "scenes/MainMenuSceneBuilder.h"

namespace kp {

class OpenClosePopup;
class SceneManager;

class MenuWatch {
 public:
  MenuWatch(Engine& engine, SceneManager& scenes, TableWatch::Window window,
            std::filesystem::path screenshot, bool printSlots);

  void OnMenu(const MainMenuView& view);

 private:
  static constexpr double kSettle = 1.0;  // s for the slots' texts and the first frames
  static constexpr double kPopupSettle = 0.5;

  void Look();
  bool SlotsShown() const;
  bool AnyPopupOpen() const;
  // The menu's popups and the settings panel.
  std::vector<OpenClosePopup*> Popups() const;
  void ShootOpenedPopup();
  // "popup NAME open" / "popup NAME closed" as the menu's popups change.
  void PrintPopups();
  void TakeScreenshot();
  void PrintSlots();

  Engine& engine_;
  TableWatch::Window window_;
  std::filesystem::path screenshot_;
  std::filesystem::path menuShot_;  // kept: the popups' pictures are named after it
  std::string shotPopup_;           // a popup that opened and waits for its picture
  double shotAt_ = 0;
  bool printSlots_;
  MainMenuView view_;
  ElementRef menu_;
  double shownAt_ = -1;
  bool printed_ = false;
  std::vector<bool> popupsOpen_;
  Subscription update_;
};

}  // namespace kp
