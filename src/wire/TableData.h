#pragma once
// The answer of "tableList" (and of "updatevipdetails", read for its status only): the boot
// amounts offered per table type.

#include <string>
#include <vector>

#include "wire/ResponseEnvelope.h"
#include "platform/json/Record.h"

namespace kp {

struct TableDataResponse {
  std::string type{};
  std::vector<std::string> bootAmount{};

  bool operator==(const TableDataResponse&) const = default;
};
KP_RECORD(TableDataResponse, type, bootAmount)

using TableData = ResponseEnvelope<std::vector<TableDataResponse>>;

}  // namespace kp
