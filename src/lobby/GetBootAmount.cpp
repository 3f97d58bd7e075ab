/*
 * Turns a tap on a menu slot into a findTable request, and the server's answer into the table to
 * join. PlayCO sends each of these requests: for a direct tap, for the create button with the
 * amount a private slot left in the menu, and for the rejoin button with the amount kept in the
 * settings. Its success handler copies the answer into the GameManager before it loads the table
 * scene. Locking is separate and compares the slot's amount with the player's current chips.
 */
#include "lobby/GetBootAmount.h"

#include <array>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "lobby/LobbyRequests.h"
#include "lobby/FillMainMenu.h"
#include "platform/scene/Button.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/NativeAlert.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"
#include "wire/SocketData.h"

namespace kp {

namespace {

// Indexed by GameType's value, so the order must follow the enum: Variation_Limit is 4 and gives
// "variation_limit". KindOf searches the same array backwards from name to index.
constexpr std::array<const char*, GetBootAmount::kGameTypes> kTypeNames = {
    "limit", "nolimit", "private", "OLC", "variation_limit", "variation_nolimit"};

// Every tournament table is entered at this amount, whatever its slot shows.
constexpr const char* kTournamentBoot = "1000";

void ShowLoading(GameContext& context, bool shown) {
  if (LoadingCanvas* loading = context.gameManager->loadingCanvas) loading->LoadingState(shown, false);
}

}  // namespace

std::optional<GetBootAmount::GameType> GetBootAmount::KindOf(std::string_view tableListType) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (tableListType == kTypeNames[i]) return static_cast<GameType>(i);
  return std::nullopt;
}

const char* GetBootAmount::TypeName(GameType type) {
  return kTypeNames[static_cast<std::size_t>(type)];
}

GetBootAmount::GetBootAmount(GameContext& context, GameType type, FillMainMenu& menu)
    : gameType(type), fillMenu(&menu), context_(context) {}

void GetBootAmount::Awake() { lockImageGO = Owner().Find("LockImage"); }

void GetBootAmount::OnEnable() {
  // The amount is shared by the whole menu, so enabling a slot of whatever kind drops an earlier
  // private choice, and CreatePrivateTable then asks for a new one.
  fillMenu->privateTableBootAmount = 0;
  RefreshLock();
}

void GetBootAmount::RefreshLock() {
  const std::optional<std::int64_t> amount = WholeNumber(bootAmount);
  // Equal chips are enough: with 500 chips a slot of 500 is open and one of 501 is locked.
  const bool locked = !amount || context_.gameManager->localPlayerChips < *amount;
  if (Button* button = Owner().GetComponent<Button>()) button->interactable = !locked;
  if (lockImageGO) lockImageGO->SetActive(locked);
}

void GetBootAmount::SelectBootAmount() {
  context_.PlaySound("click");
  ShowLoading(context_, true);
  const std::string& player = context_.gameManager->localPlayerID;
  switch (gameType) {
    case GameType::Tournament:
      return PlayCO(player, TypeName(gameType), kTournamentBoot);
    case GameType::Private:
      // A private tap sends no request, so no answer would lower the loading display raised above.
      // An amount that cannot be read is stored as 0, which CreatePrivateTable takes as nothing
      // selected.
      ShowLoading(context_, false);
      fillMenu->privateTableBootAmount = WholeNumber(bootAmount).value_or(0);
      return;
    default:
      return PlayCO(player, TypeName(gameType), bootAmount);
  }
}

void GetBootAmount::CreatePrivateTable() {
  if (fillMenu->privateTableBootAmount == 0)
    return context_.gameManager->ShowToast("Please select any boot amount", false);
  PlayCO(context_.gameManager->localPlayerID, TypeName(GameType::Private),
         std::to_string(fillMenu->privateTableBootAmount));
  ShowLoading(context_, true);
}

void GetBootAmount::JoinPreviousTable() {
  const std::string previous =
      context_.settings.GetString(settings_keys::kPreviousBootAmount, "0");
  // "0" is also the default for a missing setting, so both cases end here without a request.
  if (previous == "0") return context_.gameManager->ShowToast("Table not found", false);
  PlayCO(context_.gameManager->localPlayerID, TypeName(GameType::Private), previous);
  ShowLoading(context_, true);
}

void GetBootAmount::PlayCO(const std::string& playerID, const std::string& type,
                           const std::string& amount) {
  URL& url = *context_.url;
  // The handler captures the context and not the slot, because the slot belongs to the menu scene
  // and may be gone when the answer arrives.
  GameContext& context = context_;
  const std::string request =
      URL::RequestJson({{"playerId", playerID}, {"type", type}, {"bootAmount", amount}});
  url.GetRecord<SocketData>(url.FIND_TABLE, request, [&context](const SocketData& answer) {
    if (!answer.IsSuccess()) {
      context.services.alert->Show("Oh Snap!", answer.popupMessageBody, AlertButton{"OK", {}});
      return ShowLoading(context, false);
    }
    GameManager& gm = *context.gameManager;
    const SocketDataResponse& t = answer.response;
    gm.host = t.host;
    gm.port = t.port;
    gm.tbid = t.tbid;
    gm.type = t.type;
    gm.tblBootedAmount = t.tblBootedAmount;
    context.scenes.Load(context.url->TABLE_SCENE);
  }, LobbyRequest("FIND_TABLE "));
}

}  // namespace kp
