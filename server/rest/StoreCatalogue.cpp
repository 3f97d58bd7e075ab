/*
 * Builds the product tables once in the constructor and afterwards only hands out references and
 * pointers into those vectors, which stay valid while the catalogue lives in place because nothing
 * is added later.
 */
#include "server/rest/StoreCatalogue.h"

namespace kp::server {

namespace {
constexpr std::string_view kPrefix = "com.orvanta.kesmarilo.";
}

StoreCatalogue::StoreCatalogue() {
  const std::int64_t chips[] = {10000,   25000,   50000,   100000,   250000,  500000,
                                1000000, 2500000, 5000000, 10000000, 25000000};
  const char* discounts[] = {"",         "",         "5% More",  "10% More", "15% More", "20% More",
                             "25% More", "30% More", "35% More", "40% More", "50% More"};
  for (int i = 0; i < 11; ++i) {
    std::string badge = i == 6 ? "1" : i == 10 ? "2" : "0";
    packages_.push_back({std::string(kPrefix) + "pack" + std::to_string(i + 1), chips[i], 0,
                         discounts[i], badge, false, false});
  }
  const std::int64_t dealChips[] = {200000, 1000000, 5000000};
  const std::int64_t dealForce[] = {5, 15, 40};
  for (int i = 0; i < 3; ++i) {
    auto id = std::string(kPrefix) + "deal" + std::to_string(i + 1);
    // Each deal goes in as a pair, plain form then VIP form, an order that DealOfTheDay relies on
    // for its index.
    deals_.push_back({id, dealChips[i], dealForce[i], "50% Off", "1", true, false});
    // Integer division rounds down: 5 force side shows become 7 here, and 15 become 22.
    deals_.push_back({id + "_vip", dealChips[i] * 3 / 2, dealForce[i] * 3 / 2, "VIP 75% Off", "2",
                      true, true});
  }
}

const StoreProduct& StoreCatalogue::DealOfTheDay(std::int64_t day, bool vip) const {
  // The second remainder keeps negative days in range: day -1 gives -1, then 2, which is the third
  // deal.
  auto index = static_cast<size_t>(((day % 3) + 3) % 3);
  return deals_[index * 2 + (vip ? 1 : 0)];
}

const StoreProduct* StoreCatalogue::Find(std::string_view productId) const {
  for (auto* list : {&packages_, &deals_})
    for (auto& p : *list)
      if (p.productId == productId) return &p;
  return nullptr;
}

}  // namespace kp::server
