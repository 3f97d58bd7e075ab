/*
 * Declares one flat payload shared by several player endpoints and wraps it in ResponseEnvelope as
 * PlayerData. Members an answer does not fill keep the defaults given here, so a reader must know
 * which endpoint it asked.
 */
#pragma once
// The answer of the player endpoints ("getVersion", "getMmode", "onUserLogin", "dailyReward",
// "videoSeenReward", "getSlots", "nameSelector", "checkUserMultiLogin", "getPromotionalImage").
// Each endpoint fills the few fields it needs; numbers the client uses travel as text.

#include <cstdint>
#include <string>
#include <vector>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

// The pay-table labels of the slots game, one per hand rank.
struct SlotsDataResponse {
  std::string slotTrail{};
  std::string slotPureSeq{};
  std::string slotSeq{};
  std::string slotColor{};
  std::string slotPair{};

  // PlayerDataResponse holds this type by value, and its own defaulted comparison depends on this
  // one.
  bool operator==(const SlotsDataResponse&) const = default;
};
KP_RECORD(SlotsDataResponse, slotTrail, slotPureSeq, slotSeq, slotColor, slotPair)

struct PlayerDataResponse {
  std::string pinkyURL{};
  std::string playerId{};
  std::string chips{};
  // The flags here are real booleans, whereas TableResponseDataResponse holds the same names as
  // text, so code shared between the two must convert. False is also the starting value and does
  // not show whether the member was sent.
  bool sittingTable = false;
  bool isActive = false;
  bool hasCards = false;
  std::int32_t position = 0;
  std::int32_t turn = 0;
  bool isBlind = false;
  // Plain strings here; the member of the same name in TableResponseDataResponse holds CardsArray
  // records.
  std::vector<std::string> cards{};
  std::string amount{};
  std::string timer{};
  // 64 bits wide, so a total above 2147483647 still fits, unlike in the 32-bit members around it.
  std::int64_t totalAmount = 0;
  std::string msg{};
  std::int32_t blind = 0;
  std::string chaalAmountLimit{};
  std::string bootedAmountChips{};
  std::string tableAmountLimit{};
  std::string type{};
  std::string forcesideshow{};
  std::string join_number{};
  std::string variation{};
  std::string user_id{};
  std::string facebook{};
  std::string name{};
  std::string uid{};
  std::string tempname{};
  std::string timediff{};
  std::string lastbonus{};
  std::string reward{};
  std::string tbid{};
  std::string host{};
  std::string port{};
  std::string proto{};
  std::string winChips{};
  std::string version{};
  std::string seconds{};
  std::string rank{};
  std::string winAmount{};
  std::string profile{};
  std::string deviceId{};
  std::string vip{};
  std::string maxSlotChaalAmount{};
  std::string vipDetail{};
  std::string fbChips{};
  std::string imageUrl{};
  std::string promotionalURLString{};
  std::string fbMultiMsg{};
  SlotsDataResponse slotRewards{};

  bool operator==(const PlayerDataResponse&) const = default;
};
// A new member must be added to this list as well as to the struct; the defaulted comparison picks
// it up by itself.
KP_RECORD(PlayerDataResponse, pinkyURL, playerId, chips, sittingTable, isActive, hasCards, position,
          turn, isBlind, cards, amount, timer, totalAmount, msg, blind, chaalAmountLimit,
          bootedAmountChips, tableAmountLimit, type, forcesideshow, join_number, variation, user_id,
          facebook, name, uid, tempname, timediff, lastbonus, reward, tbid, host, port, proto,
          winChips, version, seconds, rank, winAmount, profile, deviceId, vip, maxSlotChaalAmount,
          vipDetail, fbChips, imageUrl, promotionalURLString, fbMultiMsg, slotRewards)

using PlayerData = ResponseEnvelope<PlayerDataResponse>;

}  // namespace kp
