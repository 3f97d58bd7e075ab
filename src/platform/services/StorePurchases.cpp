/*
 * Sells products in two steps over HTTP: a catalogue request fills the product list, and a
 * checkout request turns a purchase into a receipt for the listener. InitiatePurchase ignores an
 * id until an accepted catalogue lists it, so Initialize comes first. buying_ is set before the
 * confirmation, so a second purchase is refused while the player is still deciding.
 */
#include "platform/services/StorePurchases.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "platform/json/JsonValue.h"

namespace kp {

StorePurchases::StorePurchases(Http& http, std::string storeUrl, Confirm confirm)
    : http_(http), storeUrl_(std::move(storeUrl)), confirm_(std::move(confirm)) {}

StorePurchases::~StorePurchases() {
  *alive_ = false;
  if (inFlight_) http_.Cancel(*inFlight_);
}

void StorePurchases::Initialize(std::vector<std::string> consumableIds, PurchaseListener* listener) {
  listener_ = listener;
  if (!listener_) return;
  if (inFlight_) http_.Cancel(*inFlight_);
  inFlight_ = http_.Get(storeUrl_ + "catalogue", [this, ids = std::move(consumableIds)](
                                                     const HttpResult& r) {
    // Cleared before the listener runs: OnInitialized may start a checkout, whose request id a
    // later reset would lose.
    inFlight_.reset();
    OnCatalogue(ids, r);
  });
}

// A product the store lists without an id or a price text is left out, like one it does not
// list: the others are still sold.
void StorePurchases::OnCatalogue(const std::vector<std::string>& ids, const HttpResult& result) {
  if (!listener_) return;
  std::vector<Product> products;
  try {
    if (!result.ok) throw std::runtime_error(result.reason);
    const JsonDocument doc = JsonDocument::Parse(result.body);
    currency_ = doc.Root()["currency"].ScalarText();
    for (const JsonValue item : doc.Root()["products"].Items()) {
      const std::string id = item["id"].ScalarText();
      const std::string price = item["localizedPrice"].ScalarText();
      if (id.empty() || price.empty() || std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
      products.push_back({id, id, true, price, ""});
    }
  } catch (const std::exception& e) {
    spdlog::warn("store catalogue unusable: {}", e.what());
    return listener_->OnInitializeFailed("PurchasingUnavailable");
  }
  // Replaced only once the whole answer has been read, so an unusable one keeps the earlier
  // products. Pointers got from Find earlier end here.
  products_ = std::move(products);
  initialized_ = true;
  listener_->OnInitialized();
}

const Product* StorePurchases::Find(std::string_view id) const {
  for (const Product& p : products_)
    if (p.id == id) return &p;
  return nullptr;
}

Product* StorePurchases::Known(std::string_view id) {
  for (Product& p : products_)
    if (p.id == id) return &p;
  return nullptr;
}

void StorePurchases::InitiatePurchase(std::string_view id) {
  const Product* product = Find(id);
  if (!listener_ || !product) return;
  if (buying_) return Fail(std::string(id), "ExistingPurchasePending", false);
  buying_ = true;
  if (!confirm_) return Checkout(std::string(id));
  // The answer may come after the caller's text is gone, so the id is copied; alive is tested
  // before any member is touched.
  confirm_(*product, [this, alive = alive_, id = std::string(id)](bool buy) {
    if (!*alive) return;
    if (buy)
      Checkout(id);
    else
      Fail(id, "UserCancelled");
  });
}

void StorePurchases::Checkout(const std::string& id) {
  inFlight_ = http_.PostForm(storeUrl_ + "checkout", {{"product", id}},
                             [this, id](const HttpResult& r) {
                               inFlight_.reset();
                               OnCheckout(id, r);
                             });
}

void StorePurchases::OnCheckout(const std::string& id, const HttpResult& result) {
  // Only a failure with status 0 counts as a network error; one with an HTTP status still has its
  // body read.
  if (!result.ok && result.status == 0) return Fail(id, "NetworkError");
  std::string receipt;
  try {
    const JsonDocument doc = JsonDocument::Parse(result.body);
    if (doc.Root()["status"].ScalarText() == "ok") receipt = doc.Root()["receipt"].ScalarText();
  } catch (const std::exception&) {
  }
  // An unreadable body also leaves the receipt empty: with status 404 it ends as
  // ProductUnavailable, with 200 or 402 as PaymentDeclined.
  if (receipt.empty()) return Fail(id, result.status == 404 ? "ProductUnavailable" : "PaymentDeclined");
  Product* product = Known(id);
  if (!product || !listener_) return;
  // Cleared before the call, so the listener can start the next purchase from inside
  // ProcessPurchase.
  buying_ = false;
  product->receipt = std::move(receipt);
  listener_->ProcessPurchase(*product);
}

void StorePurchases::Fail(const std::string& id, std::string reason, bool endsPurchase) {
  if (endsPurchase) buying_ = false;
  Product failed;
  // A listed product is copied whole, price included; for an id no longer listed only the id is
  // filled in.
  if (const Product* p = Find(id)) failed = *p;
  failed.id = id;
  if (listener_) listener_->OnPurchaseFailed(failed, std::move(reason));
}

}  // namespace kp
