#pragma once
// The answer of the table endpoints ("findTable", "private_table_code": the table to join and how
// to reach it) and of "getYoutubeUrl" (`url` only).

#include <string>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

struct SocketDataResponse {
  std::string tbid{};
  std::string host{};
  std::string port{};
  std::string proto{};
  std::string type{};
  std::string tblBootedAmount{};
  std::string url{};

  bool operator==(const SocketDataResponse&) const = default;
};
KP_RECORD(SocketDataResponse, tbid, host, port, proto, type, tblBootedAmount, url)

using SocketData = ResponseEnvelope<SocketDataResponse>;

}  // namespace kp
