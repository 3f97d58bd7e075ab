#pragma once
// The local player's moves at the table: each plays its sound, shows the waiting marks of the
// action buttons where the move is a bet, and emits its event on the table connection. A move
// only sends; what it changes comes back from the server as a push.
//
// Part of the NetworkManager (its `actions`), dies with it. The gift button lists are the
// scene's, linked when the table scene is built.

#include <string>
#include <string_view>

#include "platform/json/Record.h"

namespace kp {

class NetworkManager;
class Label;
class GetButtonList;

class PlayerActions {
 public:
  explicit PlayerActions(NetworkManager& net) : net_(net) {}

  void Play_Chaal();
  void User_Pack();
  void User_Show();
  void Force_Side_show();
  void Side_Show_Accept();
  void Side_Show_Decline();
  void View_Cards();
  void Select_Variations(std::string_view variationType);
  void LeaveTable();
  void SwitchTable();
  void Send_Chat(const Label& chatText);
  void Send_Chat_Input();
  void SendLocalGiftItems(std::string_view giftNumber);
  void SendNonLocalGiftItems(int giftNumber);

  // The event with the record's JSON text encrypted as its "data"; an event without payload
  // carries no argument at all.
  template <Record R>
  void EmitRecord(std::string_view event, const R& record) {
    EmitEncrypted(event, WriteRecord(record));
  }
  void EmitBare(std::string_view event);

  GetButtonList* localButtons = nullptr;
  GetButtonList* nonLocalButtons = nullptr;

 private:
  void EmitEncrypted(std::string_view event, const std::string& json);
  void PlayClick();
  void SendChatLine(std::string_view text);
  void SendGift(std::string_view type, std::string itemNumber, GetButtonList* list);

  NetworkManager& net_;
};

}  // namespace kp
