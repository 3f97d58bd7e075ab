/*
 * Answers the two store requests: one lists the products with their prices, the other turns a
 * product id into a signed receipt. What a product gives comes from the catalogue, while prices
 * are kept here and found by the number inside the id, so the two must agree on ids and order.
 * Checkout credits nothing itself and keeps no record of the receipts it makes. After construction
 * the members are only read.
 */
#include "server/rest/StoreFront.h"

#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cctype>
#include <span>
#include <utility>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "platform/json/JsonWriter.h"
#include "server/rest/ReceiptVerifier.h"
#include "wire/StoreData.h"

namespace kp::server {

namespace {

constexpr const char* kStoreName = "LocalStore";
// Whole rupees, placed by the number in the product id less one: pack7 costs 550. A package added
// to the catalogue needs an entry here, or Price gives 0 for it.
constexpr std::array<int, 11> kPackPrices = {10, 20, 40, 80, 160, 300, 550, 1200, 2200, 4000, 9000};
constexpr std::array<int, 3> kDealPrices = {50, 200, 800};

std::string RandomHex(std::size_t bytes) {
  std::array<unsigned char, 32> raw{};
  // The size is checked first so that RAND_bytes stays within the 32-byte buffer; a failed
  // generator throws, so the buffer's initial zeros never become an id.
  if (bytes > raw.size() || RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random bytes for a transaction id");
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < bytes; ++i) {
    std::snprintf(two, sizeof two, "%02x", raw[i]);
    out += two;
  }
  return out;
}

HttpReply Json(int status, std::string body) { return {status, "application/json", std::move(body)}; }

HttpReply Error(int status, std::string_view why) {
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  w.Key("status");
  w.String("error");
  w.Key("reason");
  w.String(why);
  w.EndObject();
  return Json(status, std::move(body));
}

std::string Rupees(int whole) { return "\u20b9" + std::to_string(whole) + ".00"; }

}  // namespace

StoreFront::StoreFront(std::string receiptKey) : receiptKey_(std::move(receiptKey)) {}

// "...pack7" costs the seventh package price; "...deal2" and "...deal2_vip" the second deal's.
int StoreFront::Price(std::string_view productId) {
  // Packages are tried first, and a kind found in the id settles the answer: pack12 returns 0
  // without a look at the deals.
  for (auto [kind, prices] : {std::pair{std::string_view("pack"), std::span<const int>(kPackPrices)},
                              std::pair{std::string_view("deal"), std::span<const int>(kDealPrices)}}) {
    const std::size_t at = productId.rfind(kind);
    if (at == std::string_view::npos) continue;
    int n = 0;
    // Reading stops at the first character that is no digit, so deal2_vip gives 2 and costs 200,
    // the same as deal2.
    for (std::size_t i = at + kind.size(); i < productId.size() && std::isdigit(static_cast<unsigned char>(productId[i])); ++i)
      n = n * 10 + (productId[i] - '0');
    // With no digits after the kind, n is still 0 and the lower bound turns it into price 0.
    return n >= 1 && n <= static_cast<int>(prices.size()) ? prices[n - 1] : 0;
  }
  return 0;
}

HttpReply StoreFront::Answer(const HttpRequest& request) const {
  const std::string_view path = request.Path();
  try {
    if (path == "/store/catalogue" && request.method == "GET") return Catalogue();
    if (path == "/store/checkout" && request.method == "POST") return Checkout(request);
  } catch (const std::exception& e) {
    // The cause goes to the log only; the client gets a fixed text.
    spdlog::warn("store {} failed: {}", path, e.what());
    return Error(500, "the store failed");
  }
  // A known path asked for with the wrong method ends here too.
  return Error(404, "unknown store request");
}

HttpReply StoreFront::Catalogue() const {
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  w.Key("currency");
  w.String("INR");
  w.Key("products");
  w.BeginArray();
  auto product = [&w](const std::string& id, int price) {
    w.BeginObject();
    w.Key("id");
    w.String(id);
    w.Key("price");
    w.String(std::to_string(price) + ".00");
    w.Key("localizedPrice");
    w.String(Rupees(price));
    w.EndObject();
  };
  for (const StoreProduct& p : products_.Packages()) product(p.productId, Price(p.productId));
  for (const char* suffix : {"", "_vip"})
    for (int d = 1; d <= 3; ++d) {
      // The prefix repeats the catalogue's own. If the two differed, Find would return null and
      // the deals would drop out of the list without an error.
      const std::string id = "com.orvanta.kesmarilo.deal" + std::to_string(d) + suffix;
      if (products_.Find(id)) product(id, Price(id));
    }
  w.EndArray();
  w.EndObject();
  return Json(200, std::move(body));
}

HttpReply StoreFront::Checkout(const HttpRequest& request) const {
  const auto fields = request.FormFields();
  const auto id = fields.find("product");
  if (id == fields.end()) return Error(400, "no product");
  const StoreProduct* product = products_.Find(id->second);
  if (!product) return Error(404, "unknown product");
  StoreData receipt;
  receipt.Store = kStoreName;
  receipt.TransactionID = RandomHex(16);
  // Takes the first 12 of the transaction id's 32 hex digits, so an order can be traced back to
  // its transaction.
  receipt.Payload.orderId = "LS." + receipt.TransactionID.substr(0, 12);
  receipt.Payload.packageName = "com.orvanta.kesmarilo";
  receipt.Payload.productId = product->productId;
  receipt.Payload.purchaseTime = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch()).count());
  receipt.Payload.purchaseState = "0";
  receipt.Payload.purchaseToken = RandomHex(24);
  // Signing has to follow the last assignment to the receipt, since a field set later would not be
  // in the signed text.
  const std::string text = ReceiptVerifier::Sign(receipt, receiptKey_);
  spdlog::info("store checkout {} ({})", product->productId, receipt.TransactionID);
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  w.Key("status");
  w.String("ok");
  w.Key("receipt");
  w.String(text);
  w.EndObject();
  return Json(200, std::move(body));
}

}  // namespace kp::server
