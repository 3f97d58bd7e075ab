/*
 * Writes and reads query strings. BuildQuery escapes names and values before joining them, and
 * ParseQuery splits before decoding, so an escaped "&" or "=" stays part of its value.
 */
#include "platform/crypto/UrlQuery.h"

namespace kp {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" gives 2 * 16 + 15 = 47, the slash. A "%" without two hex digits after it, as in "%4" at
// the end, is copied like a plain character.
std::string Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string EscapeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes of 0x80 and above index kHex correctly: 0xE2 gives "%E2".
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += EscapeQueryValue(name) + "=" + EscapeQueryValue(value);
  }
  return out;
}

QueryFields ParseQuery(std::string_view query) {
  QueryFields fields;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives "a" the value "b=c", and a bare "a" gets an
    // empty value.
    const std::size_t eq = pair.find('=');
    fields.emplace(Decode(pair.substr(0, eq)),
                   eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1)));
  }
  return fields;
}

}  // namespace kp
