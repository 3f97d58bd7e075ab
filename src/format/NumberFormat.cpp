#include "format/NumberFormat.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kp {
namespace {

constexpr std::int64_t kThousand = 1'000;
constexpr std::int64_t kLakh = 100'000;
constexpr std::int64_t kTenLakh = 1'000'000;
constexpr std::int64_t kCrore = 10'000'000;
constexpr std::int64_t kTenCrore = 100'000'000;
constexpr std::int64_t kHundredCrore = 1'000'000'000;
constexpr std::int64_t kThousandCrore = 10'000'000'000;
constexpr std::int64_t kLakhCrore = 1'000'000'000'000;

// A non-negative decimal split at its point: whole digits (no leading zeros, at least "0") and
// exactly the requested fraction digits.
struct Decimal {
    std::string whole;
    std::string fraction;
};

// Rounds half away from zero on the 15-significant-digit decimal form of the value, so that a
// double such as 1.05 (stored a hair above or below) rounds as the decimal text reads.
Decimal RoundToDecimals(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string_view text(buffer);
    const auto ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos)) {
        if (c >= '0' && c <= '9') digits += c;
    }
    const int exponent = std::atoi(buffer + ePos + 1);
    // digits[i] has weight 10^(exponent - i); pad so that every place down to 10^-decimals and
    // every whole place exists.
    int wholeCount = exponent + 1;
    if (wholeCount < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - wholeCount), '0');
        wholeCount = 1;
    }
    const std::size_t kept = static_cast<std::size_t>(wholeCount + decimals);
    if (digits.size() < kept + 1) digits.resize(kept + 1, '0');
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    if (roundUp) {
        std::size_t i = kept;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++wholeCount;
        } else {
            ++digits[i - 1];
        }
    }
    Decimal result{digits.substr(0, static_cast<std::size_t>(wholeCount)),
                   digits.substr(static_cast<std::size_t>(wholeCount))};
    const auto firstNonZero = result.whole.find_first_not_of('0');
    result.whole = firstNonZero == std::string::npos ? "0" : result.whole.substr(firstNonZero);
    return result;
}

std::string GroupInThrees(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// "0.0" / "0.00" followed by a suffix.
std::string WithDecimals(double scaled, int decimals, std::string_view suffix) {
    const Decimal d = RoundToDecimals(scaled, decimals);
    return d.whole + "." + d.fraction + std::string(suffix);
}

// "#,#" followed by a suffix.
std::string GroupedWhole(double scaled, std::string_view suffix) {
    const Decimal d = RoundToDecimals(scaled, 0);
    return (d.whole == "0" ? std::string() : GroupInThrees(d.whole)) + std::string(suffix);
}

double Scaled(std::int64_t num, std::int64_t by) {
    return static_cast<double>(num) / static_cast<double>(by);
}

// The last three digits form one group, the digits before them groups of two.
std::string IndianGrouping(std::int64_t num) {
    const std::string digits = std::to_string(num);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t left = n - i;
        if (i > 0 && left >= 3 && (left == 3 || (left - 3) % 2 == 0)) out += ',';
        out += digits[i];
    }
    return out;
}

std::string LakhCrores(std::int64_t num) { return WithDecimals(Scaled(num, kLakhCrore), 2, "L Cr"); }

}  // namespace

std::int64_t NumberFormat::MaxThreeSignificantDigits(std::int64_t x) {
    if (x <= 0) return x;
    // Counted in integers: log10 of a double misjudges the digit count just below a power of ten.
    std::int64_t p = 1;
    for (std::int64_t rest = x; rest >= 1000; rest /= 10) p *= 10;
    return (x / p) * p;
}

std::string NumberFormat::FormatNumber(std::int64_t num) {
    const std::int64_t v = MaxThreeSignificantDigits(num);
    if (v < 1) return "0";
    if (v >= kLakhCrore) return LakhCrores(v);
    if (v >= kThousandCrore) return GroupedWhole(Scaled(v, kCrore), "Cr");
    if (v >= kTenCrore) return WithDecimals(Scaled(v, kCrore), 1, "Cr");
    if (v >= kCrore) return WithDecimals(Scaled(v, kCrore), 2, "Cr");
    if (v >= kTenLakh) return WithDecimals(Scaled(v, kLakh), 1, "L");
    if (v >= kLakh) return WithDecimals(Scaled(v, kLakh), 2, "L");
    if (v >= kThousand) return WithDecimals(Scaled(v, kThousand), 1, "K");
    return std::to_string(v);
}

std::string NumberFormat::FormatNumberOnTable(std::int64_t num) {
    if (num < 1) return "0";
    if (num >= kLakhCrore) return LakhCrores(num);
    if (num >= kHundredCrore) return GroupedWhole(Scaled(num, kCrore), "Cr");
    return IndianGrouping(num);
}

std::string NumberFormat::FormatNumberOnTableInfo(std::int64_t num) {
    if (num < 1) return "0";
    if (num >= kLakhCrore) return LakhCrores(num);
    if (num >= kThousandCrore) return GroupedWhole(Scaled(num, kCrore), "Cr");
    if (num >= kCrore) return WithDecimals(Scaled(num, kCrore), 1, "Cr");
    return IndianGrouping(num);
}

}  // namespace kp
