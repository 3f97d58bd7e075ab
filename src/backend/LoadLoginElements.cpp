/*
 * Shows the offered chips, lifts the loading overlay and, when the stored social-login flag is 1,
 * starts that login at once; the buttons reach the same login code by hand.
 */
#include "backend/LoadLoginElements.h"

#include <charconv>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/LoginManager.h"
#include "backend/SettingsKeys.h"
#include "format/NumberFormat.h"
#include "platform/scene/Label.h"
#include "platform/store/SettingsStore.h"

namespace kp {

void LoadLoginElements::Begin() {
  GameManager& gm = *context_.gameManager;
  const std::string& chips = gm.fbChips;
  std::int64_t amount = 0;
  const auto [end, error] = std::from_chars(chips.data(), chips.data() + chips.size(), amount);
  // The number must use up the whole string: "5000" is formatted, while "", "5000x" or an
  // out-of-range amount leaves the label as designed.
  if (fbChipsTextOnly && !chips.empty() && error == std::errc{} && end == chips.data() + chips.size())
    fbChipsTextOnly->text = NumberFormat::FormatNumberOnTable(amount);
  gm.loadingCanvas->LoadingState(false, false);
  if (context_.settings.GetFloat(settings_keys::kFacebook) == 1.f) {
    gm.loadingCanvas->LoadingState(true, false);
    context_.MakeLoginManager().LoginWithFacebook();
  }
}

void LoadLoginElements::FacebookLogin() { context_.MakeLoginManager().LoginWithFacebook(); }

void LoadLoginElements::GuestLogin() { context_.MakeLoginManager().GuestLoginCO(); }

}  // namespace kp
