// The chip amount texts for any amount: never a failure, never an empty text; the three leading
// digits never round up and never grow an amount.
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "format/NumberFormat.h"

using namespace kp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(std::int64_t)) return 0;
  std::int64_t amount = 0;
  std::memcpy(&amount, data, sizeof amount);
  fuzz::Check(!NumberFormat::FormatNumber(amount).empty(), "compact text empty");
  fuzz::Check(!NumberFormat::FormatNumberOnTable(amount).empty(), "table text empty");
  fuzz::Check(!NumberFormat::FormatNumberOnTableInfo(amount).empty(), "info text empty");
  const std::int64_t three = NumberFormat::MaxThreeSignificantDigits(amount);
  if (amount <= 0) {
    fuzz::Check(three == amount, "an amount at or below 0 changes");
  } else {
    fuzz::Check(three <= amount && three > amount / 10 - 1, "three digits grow or lose a place");
  }
  return 0;
}
