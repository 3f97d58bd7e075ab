#pragma once
// The in-app purchase service for consumable products. Initialize is answered by exactly one
// of OnInitialized / OnInitializeFailed; a purchase by exactly one of ProcessPurchase /
// OnPurchaseFailed, all later on the main thread. Owned by the Services bundle; the listener
// must outlive the service or be detached with Initialize(.., nullptr) first.

#include <string>
#include <string_view>
#include <vector>

namespace kp {

struct Product {
  std::string id;
  std::string storeSpecificId;
  bool availableToPurchase = false;
  std::string localizedPriceString;
  std::string receipt;  // set once bought
};

enum class PurchaseProcessing { Complete, Pending };

class PurchaseListener {
 public:
  virtual ~PurchaseListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(std::string reason) = 0;
  virtual PurchaseProcessing ProcessPurchase(const Product& product) = 0;
  virtual void OnPurchaseFailed(const Product& product, std::string reason) = 0;
};

class Purchases {
 public:
  virtual ~Purchases() = default;
  virtual void Initialize(std::vector<std::string> consumableIds, PurchaseListener* listener) = 0;
  virtual bool IsInitialized() const = 0;
  // Null when the store does not know the id. The pointer stays valid until the next Initialize.
  virtual const Product* Find(std::string_view id) const = 0;
  virtual void InitiatePurchase(std::string_view id) = 0;
};

}  // namespace kp
