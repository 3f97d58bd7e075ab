#pragma once
// The answer of "packageListing" (one entry per chip package) and "dealsListing" (the first entry
// is the deal on offer).

#include <string>
#include <vector>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

struct DealsDataResponse {
  std::string _id{};
  std::string package_id{};
  std::string package_name{};
  std::string chips{};
  std::string chips_ios{};
  std::string productid_ios{};
  std::string productid_android{};
  std::string discount{};
  std::string discount_ios{};
  std::string promoType{};
  std::string forcesideshow{};

  bool operator==(const DealsDataResponse&) const = default;
};
KP_RECORD(DealsDataResponse, _id, package_id, package_name, chips, chips_ios, productid_ios,
          productid_android, discount, discount_ios, promoType, forcesideshow)

using DealsData = ResponseEnvelope<std::vector<DealsDataResponse>>;

}  // namespace kp
