#pragma once
// The query part of an address as the sign-in exchange reads and writes it: values escaped as
// RFC 3986 unreserved characters, read back with "%XX" and "+" decoded.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kp {

using QueryFields = std::map<std::string, std::string, std::less<>>;

// Every byte but A-Z a-z 0-9 - . _ ~ as "%XX".
std::string EscapeQueryValue(std::string_view text);
// "a=1&b=2" from the pairs, in their order, each name and value escaped.
std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& fields);
// The fields of "a=1&b=x%20y" (no leading '?'); a name given twice keeps its first value, a
// malformed escape is kept as it is.
QueryFields ParseQuery(std::string_view query);

}  // namespace kp
