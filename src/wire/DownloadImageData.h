#pragma once
// The answer of "getGameImages": the pictures to keep in the device cache.

#include <string>
#include <vector>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

struct DownloadImageResponse {
  std::string image_key{};
  std::string image_name{};
  std::string image_url{};

  bool operator==(const DownloadImageResponse&) const = default;
};
KP_RECORD(DownloadImageResponse, image_key, image_name, image_url)

using DownloadImageData = ResponseEnvelope<std::vector<DownloadImageResponse>>;

}  // namespace kp
