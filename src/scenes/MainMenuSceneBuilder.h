#pragma once
// Builds the main menu's view tree for a 1280 x 720 screen (canvas units, y up, origin at the
// centre): the profile header along the top (picture, name, chips, force side shows, VIP badge,
// the bonus countdown and Settings), the kinds of table as cards with their boot-amount slots
// in the middle, the bottom bar (store, deals, free chips, slots, share, exit), and the popups
// over everything. The menu's controller is a component of the root; every control is bound to
// its operation here. Everything belongs to the tree and dies with it.

#include <array>

#include "lobby/GetBootAmount.h"
#include "lobby/MainMenuHooks.h"

namespace kp {

class Button;
class FillMainMenu;
class GameContext;
class InputField;
class OpenClosePopup;
class ViewElement;

// Plain pointers into the tree that Build made; valid as long as that tree.
struct MainMenuView {
  ViewElement* root = nullptr;
  FillMainMenu* menu = nullptr;
  // By GameType: the card of each kind of table.
  std::array<ViewElement*, GetBootAmount::kGameTypes> kindCards{};
  Button* privateButton = nullptr;  // opens the private-table panel
  OpenClosePopup* privatePanel = nullptr;
  Button* createPrivateButton = nullptr;
  Button* previousTableButton = nullptr;
  InputField* codeInput = nullptr;
  Button* joinPrivateButton = nullptr;
  Button* settingsButton = nullptr;
  OpenClosePopup* settingsPanel = nullptr;  // under the persistent root, shared with the table
  Button* bonusButton = nullptr;
  Button* storeButton = nullptr;
  Button* dealsButton = nullptr;
  Button* freeChipsButton = nullptr;
  Button* slotsButton = nullptr;
  Button* shareButton = nullptr;
  Button* exitButton = nullptr;
  Button* exitConfirmButton = nullptr;
  Button* bootedOutOkButton = nullptr;
};

class MainMenuSceneBuilder {
 public:
  // The controller is made but not started (FillMainMenu::Start).
  static MainMenuView Build(ViewElement& root, GameContext& context, MainMenuHooks hooks);
};

}  // namespace kp
