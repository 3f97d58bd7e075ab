#pragma once
// The record of one table push ("tableResponse"), also the answer of the purchase endpoints.
// Every field is the server's text except `cards` and `MMmode`; handlers convert where they use.
// An entry is sparse: the server sends only the members it means, and handlers test a member's
// presence in the JSON tree of the same text (a present member may still be empty there).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

struct CardsArray {
  std::string rank{};
  std::string type{};
  // Marks a variation (joker) card whatever it holds; absent on every other card.
  std::optional<std::string> var{};

  bool operator==(const CardsArray&) const = default;
};
KP_RECORD(CardsArray, rank, type, var)

struct TableResponseDataResponse {
  std::string playerId{};
  std::string chips{};
  std::string sittingTable{};
  std::string isActive{};
  std::string hasCards{};
  std::string position{};
  std::string turn{};
  std::string dealer{};
  std::string isBlind{};
  std::vector<CardsArray> cards{};
  std::string amount{};
  std::string timer{};
  std::string maxTimer{};
  std::string totalAmount{};
  std::string msg{};
  std::string blind{};
  std::string chaalAmountLimit{};
  std::string bootedAmountChips{};
  std::string tableAmountLimit{};
  std::string type{};
  std::string forcesideshow{};
  std::string rewardForceSideShow{};
  std::string join_number{};
  std::string variation{};
  std::string user_id{};
  std::string facebook{};
  std::string name{};
  std::string tempname{};
  std::string timediff{};
  std::string lastbonus{};
  std::string reward{};
  std::string private_table_code{};
  std::string messages{};
  std::string var_type{};
  std::string preAmount{};
  std::string firstPerson{};
  std::string secondPerson{};
  std::string itemNumber{};
  std::string sideShow{};
  std::string sstimer{};
  std::string ssmaxTimer{};
  std::string force{};
  std::string maxBlind{};
  std::string profile{};
  std::string forceDeduct{};
  std::string newVip{};
  std::int32_t MMmode = 0;

  bool operator==(const TableResponseDataResponse&) const = default;
};
KP_SPARSE_RECORD(TableResponseDataResponse, playerId, chips, sittingTable, isActive, hasCards,
                 position, turn, dealer, isBlind, cards, amount, timer, maxTimer, totalAmount, msg,
                 blind, chaalAmountLimit, bootedAmountChips, tableAmountLimit, type, forcesideshow,
                 rewardForceSideShow, join_number, variation, user_id, facebook, name, tempname,
                 timediff, lastbonus, reward, private_table_code, messages, var_type, preAmount,
                 firstPerson, secondPerson, itemNumber, sideShow, sstimer, ssmaxTimer, force,
                 maxBlind, profile, forceDeduct, newVip, MMmode)

using TableResponseData = ResponseEnvelope<std::vector<TableResponseDataResponse>>;

}  // namespace kp
