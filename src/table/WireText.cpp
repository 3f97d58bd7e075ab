/*
 * Converts a complete text to a number or flag, or throws WireValueError through the shared Fail
 * helper. The number readers use std::from_chars, which ignores the locale, and then check that no
 * character is left over.
 */
#include "table/WireText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace kp {
namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view text, std::string_view field) {
    throw WireValueError(std::string(field) + ": \"" + std::string(text) + "\" is not " +
                         std::string(what));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only `a` is folded, so `b` must be given in lower case. The cast matters because
        // std::tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

}  // namespace

std::int64_t WireInt64(std::string_view text, std::string_view field) {
    std::string_view digits = text;
    // std::from_chars takes a minus but no plus, so one plus is dropped: "+5" gives 5, while "+-5"
    // and a lone "+" still fail.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) Fail("a whole number", text, field);
    return value;
}

float WireFloat(std::string_view text, std::string_view field) {
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    float value = 0;
    const char* end = digits.data() + digits.size();
    // The fixed format stops "1e5" at the e, so ptr differs from end and the text is refused.
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan", which no amount or position can be.
    if (digits.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        Fail("a decimal number", text, field);
    return value;
}

bool WireBool(std::string_view text, std::string_view field) {
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    Fail("true or false", text, field);
}

}  // namespace kp
