/*
 * Splits request targets, form bodies and Cookie headers into names and values. Query strings and
 * form bodies share ForEachPair, which cuts the raw text first; PercentDecode runs on the pieces
 * afterwards, so an escaped "&" or "=" cannot split a pair. Cookie values are returned without
 * decoding.
 */
#include "server/transport/HttpExchange.h"

namespace kp::server {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <class F>
void ForEachPair(std::string_view text, F&& f) {
  while (!text.empty()) {
    auto amp = text.find('&');
    auto pair = text.substr(0, amp);
    auto eq = pair.find('=');
    // A pair without "=" has an empty value, and only the first "=" splits: "a=b=c" gives "a" and
    // "b=c".
    f(pair.substr(0, eq), eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's own step this passes the whole escape. "%2B" becomes 2 * 16 +
        // 11 = 43, a "+", which is not looked at again and so stays a plus even when plusIsSpace
        // is set.
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::string_view HttpRequest::Path() const {
  std::string_view t = target;
  return t.substr(0, t.find('?'));
}

std::string_view HttpRequest::Query() const {
  std::string_view t = target;
  auto q = t.find('?');
  return q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
}

std::optional<std::string> HttpRequest::QueryValue(std::string_view name) const {
  std::optional<std::string> found;
  ForEachPair(Query(), [&](std::string_view key, std::string_view value) {
    if (!found && PercentDecode(key, false) == name) found = PercentDecode(value, false);
  });
  return found;
}

std::map<std::string, std::string, std::less<>> HttpRequest::FormFields() const {
  std::map<std::string, std::string, std::less<>> fields;
  ForEachPair(body, [&](std::string_view key, std::string_view value) {
    // emplace leaves an existing key alone, so the first of repeated fields wins.
    fields.emplace(PercentDecode(key, true), PercentDecode(value, true));
  });
  return fields;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto semicolon = header.find(';');
    auto pair = header.substr(0, semicolon);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    auto eq = pair.find('=');
    // The name must match exactly, including case; parts without "=" are skipped.
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      auto value = pair.substr(eq + 1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      return std::string(value);
    }
    if (semicolon == std::string_view::npos) break;
    header.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::CookieValue(std::string_view name) const {
  // The qualifier is needed: inside the member, the plain name would find the member itself and
  // hide the free function.
  return server::CookieValue(cookie, name);
}

}  // namespace kp::server
