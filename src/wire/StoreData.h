#pragma once
// The receipt text that the store service hands back for a purchase, read as a record; the
// client forwards the receipt to the server as it is and reads only `Store` (for analytics).

#include <string>

#include "platform/json/Record.h"

namespace kp {

struct StoreDataResponse {
  std::string orderId{};
  std::string packageName{};
  std::string productId{};
  std::string purchaseTime{};
  std::string purchaseState{};
  std::string purchaseToken{};
  std::string signature{};

  bool operator==(const StoreDataResponse&) const = default;
};
KP_RECORD(StoreDataResponse, orderId, packageName, productId, purchaseTime, purchaseState,
          purchaseToken, signature)

struct StoreData {
  std::string Store{};
  std::string TransactionID{};
  StoreDataResponse Payload{};

  // Throws JsonError when `json` is not a JSON object.
  static StoreData CreateFromJSON(const std::string& json);

  bool operator==(const StoreData&) const = default;
};
KP_RECORD(StoreData, Store, TransactionID, Payload)

inline StoreData StoreData::CreateFromJSON(const std::string& json) {
  return ReadRecord<StoreData>(json);
}

}  // namespace kp
