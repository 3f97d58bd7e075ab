#pragma once
// The in-app purchase service of the desktop: a store layer of ours talking to a store
// endpoint over HTTPS (`storeUrl`, ending in "/"):
//   GET  catalogue          the products with their prices and currency
//   POST checkout product=  a receipt signed by the store's key, for a purchase confirmed here
// Initialize asks for the catalogue and keeps the products it lists among the ids asked for
// (an id the store does not list is not found). A purchase asks the player to confirm
// (`confirm`), then checks out; the signed receipt goes to ProcessPurchase on the product.
// Cancelling, a refused checkout or a failed request each end in OnPurchaseFailed with the
// reason's name. One purchase at a time; a second buy while one runs fails at once.
//
// Owned by the Services bundle; it must not outlive the Http it was given (the context's),
// and the listener must outlive it or be detached with Initialize(.., nullptr).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/Http.h"
#include "platform/services/Purchases.h"

namespace kp {

class StorePurchases final : public Purchases {
 public:
  // Answers the player's choice for `product` through `answer(true)` (buy) or `answer(false)`.
  using Confirm = std::function<void(const Product& product, std::function<void(bool)> answer)>;

  StorePurchases(Http& http, std::string storeUrl, Confirm confirm);
  ~StorePurchases() override;

  void Initialize(std::vector<std::string> consumableIds, PurchaseListener* listener) override;
  bool IsInitialized() const override { return initialized_; }
  const Product* Find(std::string_view id) const override;
  void InitiatePurchase(std::string_view id) override;

  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  const std::string& Currency() const { return currency_; }

 private:
  void OnCatalogue(const std::vector<std::string>& ids, const HttpResult& result);
  void Checkout(const std::string& id);
  void OnCheckout(const std::string& id, const HttpResult& result);
  // `endsPurchase` false: the purchase under way goes on (a second buy was refused).
  void Fail(const std::string& id, std::string reason, bool endsPurchase = true);
  Product* Known(std::string_view id);

  Http& http_;
  std::string storeUrl_;
  Confirm confirm_;
  PurchaseListener* listener_ = nullptr;
  bool initialized_ = false;
  bool buying_ = false;
  std::string currency_;
  std::vector<Product> products_;
  std::optional<HttpRequestId> inFlight_;
  // Set to false when this service ends, so a pending confirmation does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kp
