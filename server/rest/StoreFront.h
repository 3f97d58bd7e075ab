#pragma once
// The store that the local server hosts for the client's store layer, beside the game's REST
// endpoints (under "/store/", plain JSON, not the game's cipher: it is the store's protocol):
//   GET  /store/catalogue            {"currency":"INR","products":[{"id","price","localizedPrice"}]}
//   POST /store/checkout  product=ID {"status":"ok","receipt":"<signed receipt text>"}
// A checkout is what the player confirmed in the client's dialog; it returns a receipt signed
// with the receipt key (ReceiptVerifier), with a fresh transaction id, for the game server to
// credit once. Safe to run on several threads at once.

#include <string>
#include <string_view>

#include "server/rest/StoreCatalogue.h"
#include "server/transport/HttpExchange.h"

namespace kp::server {

class StoreFront {
 public:
  explicit StoreFront(std::string receiptKey);

  static bool Handles(std::string_view path) { return path.starts_with("/store/"); }
  HttpReply Answer(const HttpRequest& request) const;

  // The price of a product in whole rupees; 0 for none.
  static int Price(std::string_view productId);

 private:
  HttpReply Catalogue() const;
  HttpReply Checkout(const HttpRequest& request) const;

  std::string receiptKey_;
  StoreCatalogue products_;
};

}  // namespace kp::server
