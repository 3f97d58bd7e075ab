/*
 * Sends the local player's moves over the table's socket. A move with data becomes a JSON record
 * that EmitEncrypted encrypts and wraps; a move without data goes out by its event name alone. The
 * moves share state with the push handlers: amountMultiplier and activeUsers shape what is sent,
 * while isNotDelay and isSwitchingTable change how the answer is handled.
 */
#include "net/PlayerActions.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "net/NetworkManager.h"
#include "wire/ClientRecords.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/socketio/SocketIo.h"
#include "table/GetButtonList.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {

void PlayerActions::Play_Chaal() {
  PlayClick();
  net_.tableElements->EnableLoadingButtons(true, true, false, false, false);
  // The server gets the multiplier as text, not the chip amount; ResumeTurn in the seating
  // handlers sets it back to 1 when a player's turn is resumed.
  EmitRecord("play_chaal", PlayerChaalJSON{std::to_string(net_.tableElements->amountMultiplier)});
}

void PlayerActions::User_Pack() {
  net_.tableElements->EnableLoadingButtons(true, false, false, true, false);
  EmitBare("pack");
}

void PlayerActions::User_Show() {
  PlayClick();
  net_.tableElements->EnableLoadingButtons(true, false, true, false, false);
  // One button serves two events: with activeUsers at 2 it asks for the final show, with 3 for a
  // side show.
  EmitBare(net_.activeUsers < 3 ? "user_show" : "side_show");
}

void PlayerActions::Force_Side_show() {
  PlayClick();
  net_.tableElements->EnableLoadingButtons(true, false, false, false, true);
  if (net_.activeUsers > 2) EmitBare("force_side_show");
}

void PlayerActions::Side_Show_Accept() {
  PlayClick();
  EmitBare("side_show_accept");
}

void PlayerActions::Side_Show_Decline() {
  PlayClick();
  EmitBare("side_show_decline");
}

void PlayerActions::View_Cards() {
  PlayClick();
  net_.DebugPrint("View Card Button Pressed");
  EmitBare("view_cards");
  Players& local = net_.players->_players[GetPlayersWithPosition::kLocalSeat];
  // Hidden at once rather than on the answer, so the request is not sent twice; ResumeTurn shows
  // it again for a local player who is still blind.
  if (ViewElement* button = local.pController->pElements->viewCardButton) button->SetActive(false);
}

void PlayerActions::Select_Variations(std::string_view variationType) {
  PlayClick();
  EmitRecord("set_variations", SelectVariationJSON{std::string(variationType)});
}

void PlayerActions::LeaveTable() {
  // Pushes still queued ahead of the answer now play without their pauses, until FindLocalPlayer
  // seats the player again and clears the flag.
  net_.isNotDelay = true;
  PlayClick();
  if (auto* loading = net_.Context().gameManager->loadingCanvas) loading->LoadingState(true, false);
  EmitBare("leave_table");
}

void PlayerActions::SwitchTable() {
  PlayClick();
  net_.isNotDelay = true;
  GameManager& gm = *net_.Context().gameManager;
  if (gm.loadingCanvas) gm.loadingCanvas->LoadingState(true, false);
  // Tells the "leave_table" handler to empty the seats and stay in this scene instead of loading
  // another one.
  gm.isSwitchingTable = true;
  EmitBare("switch_table");
}

void PlayerActions::Send_Chat(const Label& chatText) { SendChatLine(chatText.text); }

void PlayerActions::Send_Chat_Input() {
  const InputField* field = net_.tableElements->chatInputField;
  // An absent field or empty text sends nothing; Send_Chat has no such check and sends its label's
  // text as it is.
  if (!field || field->Text().empty()) return;
  SendChatLine(field->Text());
}

void PlayerActions::SendChatLine(std::string_view text) {
  EmitRecord("send_message",
             ChaatJSON{net_.Context().gameManager->localPlayerID, std::string(text)});
}

void PlayerActions::SendLocalGiftItems(std::string_view giftNumber) {
  SendGift("local", std::string(giftNumber), localButtons);
}

void PlayerActions::SendNonLocalGiftItems(int giftNumber) {
  SendGift("nonlocal", std::to_string(giftNumber), nonLocalButtons);
}

void PlayerActions::SendGift(std::string_view type, std::string itemNumber, GetButtonList* list) {
  const GameManager& gm = *net_.Context().gameManager;
  // The other player is read from GameManager, so secondPlayerNameForGifts has to be set before a
  // gift is sent.
  EmitRecord("send_items", GiftItemsJSON{std::string(type), gm.localPlayerID,
                                         gm.secondPlayerNameForGifts, std::move(itemNumber)});
  if (list) list->DisableButtons();
}

void PlayerActions::EmitBare(std::string_view event) { net_.socket->Emit(std::string(event)); }

// Builds {"data":"<cipher text>"}, the same envelope that PushReader opens for incoming pushes.
// GameManager's security object must exist by then.
void PlayerActions::EmitEncrypted(std::string_view event, const std::string& json) {
  std::string payload;
  JsonWriter writer(payload);
  writer.BeginObject();
  writer.Key("data");
  writer.String(net_.Context().gameManager->security->Encrypt(json));
  writer.EndObject();
  net_.socket->Emit(std::string(event), payload);
}

void PlayerActions::PlayClick() { net_.Context().PlaySound("click"); }

}  // namespace kp
