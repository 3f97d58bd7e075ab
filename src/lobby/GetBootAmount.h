#pragma once
// One boot-amount slot of the main menu: a button showing an amount of one kind of table, locked
// while the player's chips are below it. A tap asks the server for a table of that kind
// ("findTable"), or for a private slot only remembers the amount for the create button. The
// server's answer fills the table to join in the global state and opens the table scene.
//
// A component of the slot's button element, in the menu scene's tree; `fillMenu` is the menu
// of the same scene.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/WholeNumber.h"
#include "platform/scene/Component.h"

namespace kp {

class Button;
class FillMainMenu;
class GameContext;
class Label;
class ViewElement;

class GetBootAmount : public Component {
 public:
  enum class GameType { Limit, NoLimit, Private, Tournament, Variation_Limit, Variation_NoLimit };
  static constexpr int kGameTypes = 6;

  // The kind a "tableList" item names; nullopt for a kind the menu has no slots for.
  static std::optional<GameType> KindOf(std::string_view tableListType);
  // The `type` sent to "findTable" (and named in "tableList").
  static const char* TypeName(GameType type);

  GetBootAmount(GameContext& context, GameType type, FillMainMenu& menu);

  void Awake() override;
  void OnEnable() override;

  // Locks the slot (button not interactable, lock shown) while the chips are below the amount;
  // an amount that is no whole number locks it too.
  void RefreshLock();
  void SelectBootAmount();
  void CreatePrivateTable();
  void JoinPreviousTable();
  void PlayCO(const std::string& playerID, const std::string& type, const std::string& amount);

  GameType gameType;
  std::string bootAmount;
  Label* bootAmountText = nullptr;
  ViewElement* lockImageGO = nullptr;
  FillMainMenu* fillMenu = nullptr;

 private:
  GameContext& context_;
};

}  // namespace kp
