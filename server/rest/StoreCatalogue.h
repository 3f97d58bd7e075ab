#pragma once
// What the store sells: eleven chip packages and three deals, each deal also in a VIP form.
// The server credits what this table says a product gives; the client's price text is never
// read for an amount.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp::server {

struct StoreProduct {
  std::string productId;  // "com.orvanta.kesmarilo.pack1" ...
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;
  std::string discount;   // shown as it is
  std::string promoType;  // badge: "0" none, "1" popular, "2" best value
  bool deal = false;
  bool vip = false;
};

class StoreCatalogue {
 public:
  StoreCatalogue();

  const std::vector<StoreProduct>& Packages() const { return packages_; }
  // The deal on offer: one of the three, turning each day; its VIP form for VIP players.
  const StoreProduct& DealOfTheDay(std::int64_t day, bool vip) const;
  const StoreProduct* Find(std::string_view productId) const;

 private:
  std::vector<StoreProduct> packages_;
  std::vector<StoreProduct> deals_;
};

}  // namespace kp::server
