#pragma once
// The envelope of every server answer, on the table socket and on REST alike: four leading texts
// and a payload whose shape depends on the message. A value type; whoever reads it owns it.

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/json/Record.h"

namespace kp {

template <class Response>
struct ResponseEnvelope {
  std::string status{};
  std::string responseMessage{};
  std::string popupMessageTitle{};
  std::string popupMessageBody{};
  Response response{};

  // Work is done on an answer only when its status is exactly "success".
  bool IsSuccess() const { return status == "success"; }

  // Throws JsonError when `json` is not a JSON object; see Record.h for what reading forgives.
  static ResponseEnvelope CreateFromJSON(const std::string& json) {
    return ReadRecord<ResponseEnvelope>(json);
  }

  bool operator==(const ResponseEnvelope&) const = default;
};

template <class Response>
constexpr auto RecordFields(std::type_identity<ResponseEnvelope<Response>>) {
  using Self = ResponseEnvelope<Response>;
  return std::tuple{KP_FOR_EACH(KP_RECORD_FIELD, status, responseMessage, popupMessageTitle,
                                popupMessageBody, response)};
}

}  // namespace kp
