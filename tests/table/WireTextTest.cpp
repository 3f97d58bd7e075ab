/*
 * Pins down which texts the wire readers accept: each case passes a text and a field label, and
 * the reader either returns the exact value or throws WireValueError.
 */
#include "table/WireText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kp {
namespace {

TEST(WireText, WholeNumbers) {
    const struct {
        const char* text;
        std::int64_t value;
    } kGood[] = {{"0", 0}, {"42", 42}, {"-17", -17}, {"+5", 5},
                 {"9223372036854775807", std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : kGood) EXPECT_EQ(WireInt64(c.text, "f"), c.value) << c.text;
    // 9223372036854775808 is one past the int64 maximum, so it must throw and not wrap or clamp. A
    // lone sign has no digits and is refused too.
    for (const char* bad : {"", " 1", "1 ", "1.0", "1e3", "0x10", "+-1", "abc",
                            "9223372036854775808", "-", "+"}) {
        EXPECT_THROW(WireInt64(bad, "chips"), WireValueError) << bad;
    }
}

TEST(WireText, DecimalNumbersAndFlags) {
    EXPECT_FLOAT_EQ(WireFloat("15", "f"), 15.f);
    EXPECT_FLOAT_EQ(WireFloat("7.25", "f"), 7.25f);
    EXPECT_FLOAT_EQ(WireFloat("-0.5", "f"), -0.5f);
    // The long run of nines exceeds the float maximum of about 3.4e38: overflow throws instead of
    // giving infinity, just as the spelled-out infinities do.
    for (const char* bad : {"", "1e3", "x", "1.2.3", " 2", "inf", "-inf", "nan", "infinity",
                            "INF", "+nan",
                            "9999999999999999999999999999999999999999999999999"}) {
        EXPECT_THROW(WireFloat(bad, "timer"), WireValueError) << bad;
    }
    for (const char* yes : {"true", "True", "TRUE"}) EXPECT_TRUE(WireBool(yes, "f")) << yes;
    for (const char* no : {"false", "False", "fALSE"}) EXPECT_FALSE(WireBool(no, "f")) << no;
    for (const char* bad : {"", "1", "0", "yes", "true "}) {
        EXPECT_THROW(WireBool(bad, "isBlind"), WireValueError) << bad;
    }
}

}  // namespace
}  // namespace kp
