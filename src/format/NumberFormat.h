#pragma once

#include <cstdint>
#include <string>

namespace kp {

// The three texts of a chip amount, in the Indian vocabulary (K, L, Cr, L Cr). Holds no state:
// the global state owns one as `GameManager.format`, and every caller formats through it.
// The decimal point and the group separator are fixed, whatever the device's region.
class NumberFormat {
public:
    // Compact form: at most three significant digits and a suffix (seat chips, stakes, winnings).
    static std::string FormatNumber(std::int64_t num);
    // Keeps the three leading decimal digits, zeroing the rest; never rounds up. x <= 0 unchanged.
    static std::int64_t MaxThreeSignificantDigits(std::int64_t x);
    // Full amount with Indian digit grouping up to nine digits, crores beyond (bets, pot, menus).
    static std::string FormatNumberOnTable(std::int64_t num);
    // The table information panel's form: grouped digits up to seven digits, crores beyond.
    static std::string FormatNumberOnTableInfo(std::int64_t num);
};

}  // namespace kp
