#pragma once
// A whole decimal number as the server and the player send it: optional sign, digits, nothing
// else, within 64 bits; nullopt for anything else (empty, blanks, a point, letters).

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kp {

inline std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace kp
