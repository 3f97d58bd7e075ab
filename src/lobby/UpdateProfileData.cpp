/*
 * Moves the player's choice between the selector's toggles and the server. The stored name and
 * picture are first turned into toggle states; on saving, the toggles that are on are read back
 * and sent. The answer, not the toggles, then decides what the menu shows and what GameManager
 * keeps. A name is identified by its toggle's label, a picture by the name of its toggle's
 * element.
 */
#include "lobby/UpdateProfileData.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/LobbyRequests.h"
#include "lobby/FillMainMenu.h"
#include "lobby/Settings.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "wire/PlayerData.h"

namespace kp {

namespace {

// May be null, so each caller tests it before reading the text.
const Label* ToggleLabel(const Toggle& toggle) {
  return toggle.Owner().GetComponentInChildren<Label>(true);
}

}  // namespace

// The social name is written before the search, so the comparison sees the new text if proText is
// one of the toggles' labels. A name that matches no label changes no toggle.
void UpdateProfileData::SelectStoredName(const std::string& socialName, const std::string& tempName) {
  if (proText) proText->text = socialName;
  if (tempName == "-1") {
    if (!nameToggles.empty()) nameToggles.front()->SetIsOn(true);
    return;
  }
  for (Toggle* toggle : nameToggles)
    if (const Label* label = ToggleLabel(*toggle); label && label->text == tempName) toggle->SetIsOn(true);
}

void UpdateProfileData::SelectStoredPicture(const std::string& tempImage) {
  for (Toggle* toggle : profileToggles)
    if (toggle->Owner().Name() == tempImage) toggle->SetIsOn(true);
}

// The first toggle that is on and has a label wins; with none the name is sent empty.
std::string UpdateProfileData::ChosenName() const {
  for (const Toggle* toggle : nameToggles)
    if (toggle->IsOn())
      if (const Label* label = ToggleLabel(*toggle)) return label->text;
  return "";
}

// With no toggle on, falls back to "-1", the value for the social picture.
std::string UpdateProfileData::ChosenPicture() const {
  for (const Toggle* toggle : profileToggles)
    if (toggle->IsOn()) return toggle->Owner().Name();
  return "-1";
}

void UpdateProfileData::ChangeNameAndProfile() {
  GameManager& gm = *context_.gameManager;
  URL& url = *context_.url;
  const std::string request = URL::RequestJson(
      {{"playerId", gm.localPlayerID}, {"profile", ChosenPicture()}, {"tempname", ChosenName()}});
  ElementRef alive = Owner().Ref();
  url.GetRecord<PlayerData>(url.NAME_SELECTOR, request, [this, alive](const PlayerData& answer) {
    // The reference is tested first, because the lines below use this and the popup may be gone
    // when the answer comes.
    if (!alive || !answer.IsSuccess()) return;
    GameManager& gm = *context_.gameManager;
    gm.ShowToast("Name & Profile updated successfully.", false);
    const std::string shown =
        URL::TrimNameForOthers(gm.localPlayerName, gm.isFacebookLogin, answer.response.tempname);
    if (fillMainMenu->profileNameText) fillMainMenu->profileNameText->text = shown;
    gm.tempName = shown;
    if (Image* image = fillMainMenu->profileImage) {
      // The profile is text. "-1" parses as a negative number and takes the picture already held
      // by the settings panel; "3", or text that is no whole number, goes to LoadImagesCO.
      const auto index = WholeNumber(answer.response.profile);
      if (index && *index < 0) {
        if (gm.sCanvas && gm.sCanvas->settingsProfileImage) image->picture = gm.sCanvas->settingsProfileImage->picture;
      } else {
        gm.LoadImagesCO(*image, answer.response.profile);
      }
    }
    // Kept as the server sent it, even when the menu has no picture to update.
    gm.tempImage = answer.response.profile;
  }, LobbyRequest("NAME_SELECTOR ", RestFailure::Toast));
}

}  // namespace kp
