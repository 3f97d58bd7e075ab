#pragma once
// The name and picture selector of a player who logged in through the social login: the own
// social name or a preset one, the own social picture or a stock one. Saving sends the choice
// ("nameSelector"); the answer updates the menu's name label and picture and the global state.
//
// A component of the selector's popup in the menu scene; the toggles are its children.

#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace kp {

class FillMainMenu;
class GameContext;
class Label;
class Toggle;

class UpdateProfileData : public Component {
 public:
  UpdateProfileData(GameContext& context, FillMainMenu& menu)
      : fillMainMenu(&menu), context_(context) {}

  // The first name toggle gets `socialName`; then "-1" turns the first toggle on, any other
  // name every toggle whose label reads it.
  void SelectStoredName(const std::string& socialName, const std::string& tempName);
  // The picture toggle named `tempImage` ("-1" the social picture, "0" the first stock one).
  void SelectStoredPicture(const std::string& tempImage);
  void ChangeNameAndProfile();

  FillMainMenu* fillMainMenu;
  Label* proText = nullptr;
  std::vector<Toggle*> nameToggles;
  std::vector<Toggle*> profileToggles;

 private:
  std::string ChosenName() const;
  std::string ChosenPicture() const;
  GameContext& context_;
};

}  // namespace kp
