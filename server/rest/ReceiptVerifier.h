#pragma once
// Store receipts and their signature. A receipt is the JSON text of StoreData:
//   {"Store":"...","TransactionID":"...","Payload":{"orderId":"...","packageName":"...",
//    "productId":"...","purchaseTime":"...","purchaseState":"...","purchaseToken":"...",
//    "signature":"..."}}
// `Payload.signature` is the lowercase hexadecimal HMAC-SHA256, under the server's receipt key
// (the data folder's cipher/receipt.key, or the `receipt_key_file` setting), of the text
//   Store "\n" TransactionID "\n" orderId "\n" productId "\n" purchaseTime "\n" purchaseToken
// A store stand-in that buys from this server is given the same key file (for the client, its
// receipt-key setting) and signs with Sign(). The server credits a receipt once per
// TransactionID, and only for the product it names.

#include <optional>
#include <string>
#include <string_view>

#include "wire/StoreData.h"

namespace kp::server {

class ReceiptVerifier {
 public:
  explicit ReceiptVerifier(std::string key) : key_(std::move(key)) {}

  // The receipt, when it is a receipt at all and its signature verifies.
  std::optional<StoreData> Verify(std::string_view receiptText) const;

  std::string Signature(const StoreData& receipt) const;
  // Fills in Payload.signature and returns the receipt text.
  static std::string Sign(StoreData receipt, std::string_view key);

 private:
  std::string key_;
};

}  // namespace kp::server
