#pragma once
// The records the client sends on the table socket, each as the "data" of one emitted event.
// All fields are text and are written in the order declared here.

#include <string>

#include "platform/json/Record.h"

namespace kp {

// "play": the table to sit at and who sits.
struct PlayerLoginJSON {
  std::string tbid{};
  std::string playerId{};
  std::string type{};
  std::string tblBootedAmount{};

  bool operator==(const PlayerLoginJSON&) const = default;
};
KP_RECORD(PlayerLoginJSON, tbid, playerId, type, tblBootedAmount)

// "play_chaal"
struct PlayerChaalJSON {
  std::string multiplier{};

  bool operator==(const PlayerChaalJSON&) const = default;
};
KP_RECORD(PlayerChaalJSON, multiplier)

// "set_variations"
struct SelectVariationJSON {
  std::string var_type{};

  bool operator==(const SelectVariationJSON&) const = default;
};
KP_RECORD(SelectVariationJSON, var_type)

// "send_message"
struct ChaatJSON {
  std::string playerId{};
  std::string messages{};

  bool operator==(const ChaatJSON&) const = default;
};
KP_RECORD(ChaatJSON, playerId, messages)

// "send_items"
struct GiftItemsJSON {
  std::string type{};
  std::string firstPerson{};
  std::string secondPerson{};
  std::string itemNumber{};

  bool operator==(const GiftItemsJSON&) const = default;
};
KP_RECORD(GiftItemsJSON, type, firstPerson, secondPerson, itemNumber)

}  // namespace kp
