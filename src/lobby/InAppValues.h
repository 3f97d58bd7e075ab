#pragma once
// The chip store, for the whole app run: the package and deals listings with the store's
// prices, buying through the platform's purchase service, and crediting every completed
// purchase through the game server exactly once. A completed purchase goes into the
// PurchaseJournal before it is sent; it leaves the journal only when the server says it is
// credited (or already was), and what is still there is sent again at the next start and
// every half minute until it is. The client never credits on its own: the totals shown are the
// server's.
//
// One per app run, owned by whoever owns the context (it must end before the context), with
// its popups on the scene manager's persistent root, so it survives scene loads and any scene
// can open the store through `GameManager.inAppValuesCanvas`. It is the purchase service's
// listener for as long as it lives, and takes its popups and that role with it when it ends.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lobby/PurchaseJournal.h"
#include "platform/scene/ElementRef.h"
#include "platform/core/Subscription.h"
#include "platform/services/Purchases.h"

namespace kp {

class Button;
class GameContext;
class Label;
class ViewElement;
struct TableResponseDataResponse;

// One package slot of the package popup.
struct InAppBuyer {
  std::string packageName;  // the store product id it buys; empty until a listing fills it
  Label* priceText = nullptr;
  Label* chipsText = nullptr;
  Label* discountText = nullptr;
  std::array<ViewElement*, 3> offerGO{};
  ViewElement* element = nullptr;
  Button* buyButton = nullptr;

  // Shows badge `num` (0 to 2) or, above 2, none.
  void DisplayOffers(const std::string& num);
};

// The deal's buy button.
struct BuyDealsButton {
  std::string packageName;  // the deal's package_name from the server
  std::string packageID;    // the store product id to buy
  Button* button = nullptr;
};

class InAppValues : public PurchaseListener {
 public:
  static constexpr std::array<const char*, 11> kPackages = {
      "com.orvanta.kesmarilo.pack1", "com.orvanta.kesmarilo.pack2", "com.orvanta.kesmarilo.pack3",
      "com.orvanta.kesmarilo.pack4", "com.orvanta.kesmarilo.pack5", "com.orvanta.kesmarilo.pack6",
      "com.orvanta.kesmarilo.pack7", "com.orvanta.kesmarilo.pack8", "com.orvanta.kesmarilo.pack9",
      "com.orvanta.kesmarilo.pack10", "com.orvanta.kesmarilo.pack11"};
  static constexpr std::array<const char*, 6> kDeals = {
      "com.orvanta.kesmarilo.deal1", "com.orvanta.kesmarilo.deal2", "com.orvanta.kesmarilo.deal3",
      "com.orvanta.kesmarilo.deal1_vip", "com.orvanta.kesmarilo.deal2_vip",
      "com.orvanta.kesmarilo.deal3_vip"};
  static constexpr double kResendSeconds = 30;

  // What a crediting came to, for whoever watches (the headless buyer, tests).
  struct Credit {
    bool credited = false;  // false: refused, or the request failed
    bool resent = false;    // a journalled purchase sent again, not this run's buy
    bool deal = false;
    std::string productId;
    std::string receipt;
    std::int64_t reward = 0;
    std::int64_t chips = 0;
    std::string why;
  };

  // Builds the popups and becomes the global state's store.
  InAppValues(GameContext& context, std::filesystem::path journalFolder);
  ~InAppValues() override;
  InAppValues(const InAppValues&) = delete;
  InAppValues& operator=(const InAppValues&) = delete;

  // Once per run: connects to the store service and sends what the journal holds.
  void Start();

  void PackageListing();
  void DealsListing();
  void CloseInAppPopup();
  void CloseDealsPopup();

  void InitializePurchasing();
  bool IsInitialized() const;
  void BuyProductID(const std::string& productId);
  void BuyInApp(const std::string& id);
  void BuyDeals(const std::string& id);
  // Sends every journalled purchase not already on its way.
  void ResendPending();

  // PurchaseListener
  void OnInitialized() override;
  void OnInitializeFailed(std::string reason) override;
  PurchaseProcessing ProcessPurchase(const Product& product) override;
  void OnPurchaseFailed(const Product& product, std::string reason) override;

  ViewElement* inAppGO = nullptr;
  std::vector<InAppBuyer> inAppObjects;
  ViewElement* dealsPanelGO = nullptr;
  Label* dealsChipsText = nullptr;
  Label* dealsForceText = nullptr;
  Label* dealsPriceText = nullptr;
  BuyDealsButton buyDeals;
  std::array<std::string, 6> dealPrices;  // deal1Price .. deal3Price_VIP
  bool isDealBuying = false;  // set by the buy buttons; the endpoint follows the product itself
  ViewElement* inappPopup = nullptr;
  Label* chipsPurchasedText = nullptr;
  ViewElement* dealPopup = nullptr;
  Label* chipsDealPurchasedText = nullptr;
  Label* forcePurchasedText = nullptr;
  ViewElement* vipGO = nullptr;

  std::function<void(const Credit&)> onCredited;
  // The table's share of a package bought while it is open: the local seat's new chips.
  std::function<void(std::int64_t chips)> onTableChips;
  // Right after a purchase is journalled, before it is sent (the kill-and-restart test).
  std::function<void()> afterJournalled;

  PurchaseJournal& Journal() { return journal_; }
  // Whether a crediting request is on its way.
  bool Sending() const { return !sending_.empty(); }

 private:
  void BuildPopups(ViewElement& overlay);
  void RefreshPrices();
  void FillPackages(const std::string& json);
  void FillDeal(const std::string& json);
  void Send(const JournalEntry& entry, bool live);
  void OnCreditAnswer(const JournalEntry& entry, bool live, const std::string& json);
  void OnCreditFailed(const JournalEntry& entry, bool live);
  void ShowPackage(const TableResponseDataResponse& totals);
  void ShowDeal(const TableResponseDataResponse& totals);
  void Forget(const JournalEntry& entry);
  std::string PriceOf(const std::string& id) const;
  void SetLoading(bool shown);
  void Open(ViewElement* popup);
  void Close(ViewElement* popup);
  void Report(Credit credit);

  GameContext& context_;
  PurchaseJournal journal_;
  ElementRef overlay_;
  Subscription everyFrame_;
  std::set<std::string> sending_;   // receipts on their way
  std::set<std::string> reported_;  // unreadable journal files already reported this run
  std::set<std::string> refused_;   // receipts refused this run: sent again at the next start
  double nextResend_ = 0;
  std::string resentFor_;  // the player the journal was last sent for
  bool vipAfterPurchase_ = false;
};

}  // namespace kp
