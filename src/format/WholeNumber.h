#pragma once
// A chip amount or count as the server writes it: decimal text of a signed 64-bit integer,
// nothing before or after. Everything else (empty, "12abc", "1e3", out of range) is no number.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kp {

inline std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kp
