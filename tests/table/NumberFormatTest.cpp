/*
 * Checks how amounts are turned into short texts with thousands, lakh and crore units. One table
 * feeds the same number to three formatters, so their differing thresholds and rounding can be
 * compared row by row. A second table tests the cut to three significant digits by itself.
 */
#include "format/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kp {
namespace {

struct Amount {
    std::int64_t num;
    // Expected from FormatNumber. The rows fit a cut to three digits before rounding:
    // 1,234,567,890 becomes 1,230,000,000 and so "123.0Cr", while 1,999 becomes 1,990 and then
    // "2.0K".
    const char* compact;
    // Expected from FormatNumberOnTable, which keeps every digit below 100 crore and then shows
    // rounded whole crores: 12,345,678,901 gives "1,235Cr".
    const char* onTable;
    // Expected from FormatNumberOnTableInfo, which changes to crores at one crore already. It
    // rounds the full amount, so 99,999,999 gives "10.0Cr" where the compact form has "9.99Cr".
    const char* onTableInfo;
};

// The worked examples, every threshold of each form from both sides, and the rounding carries.
constexpr Amount kAmounts[] = {
    {std::numeric_limits<std::int64_t>::min(), "0", "0", "0"},
    {-5, "0", "0", "0"},
    {0, "0", "0", "0"},
    {1, "1", "1", "1"},
    {999, "999", "999", "999"},
    {1'000, "1.0K", "1,000", "1,000"},
    {1'050, "1.1K", "1,050", "1,050"},
    {1'250, "1.3K", "1,250", "1,250"},
    {1'999, "2.0K", "1,999", "1,999"},
    {9'999, "10.0K", "9,999", "9,999"},
    {12'345, "12.3K", "12,345", "12,345"},
    {99'999, "99.9K", "99,999", "99,999"},
    {100'000, "1.00L", "1,00,000", "1,00,000"},
    {999'999, "9.99L", "9,99,999", "9,99,999"},
    {1'234'567, "12.3L", "12,34,567", "12,34,567"},
    {9'999'999, "99.9L", "99,99,999", "99,99,999"},
    {10'000'000, "1.00Cr", "1,00,00,000", "1.0Cr"},
    {12'345'678, "1.23Cr", "1,23,45,678", "1.2Cr"},
    {99'999'999, "9.99Cr", "9,99,99,999", "10.0Cr"},
    {999'999'999, "99.9Cr", "99,99,99,999", "100.0Cr"},
    {1'000'000'000, "100.0Cr", "100Cr", "100.0Cr"},
    {1'234'567'890, "123.0Cr", "123Cr", "123.5Cr"},
    {9'999'999'999, "999.0Cr", "1,000Cr", "1000.0Cr"},
    {12'345'678'901, "1,230Cr", "1,235Cr", "1,235Cr"},
    {99'999'999'999, "9,990Cr", "10,000Cr", "10,000Cr"},
    {999'999'999'999, "99,900Cr", "100,000Cr", "100,000Cr"},
    {1'000'000'000'000, "1.00L Cr", "1.00L Cr", "1.00L Cr"},
    {1'999'999'999'999, "1.99L Cr", "2.00L Cr", "2.00L Cr"},
    {123'456'789'012'345, "123.00L Cr", "123.46L Cr", "123.46L Cr"},
    {std::numeric_limits<std::int64_t>::max(), "9220000.00L Cr", "9223372.04L Cr",
     "9223372.04L Cr"},
};

TEST(NumberFormat, EachFormOfAnAmount) {
    for (const Amount& a : kAmounts) {
        SCOPED_TRACE(a.num);
        EXPECT_EQ(NumberFormat::FormatNumber(a.num), a.compact);
        EXPECT_EQ(NumberFormat::FormatNumberOnTable(a.num), a.onTable);
        EXPECT_EQ(NumberFormat::FormatNumberOnTableInfo(a.num), a.onTableInfo);
    }
}

// Digits after the third become zero without rounding, so 1,999 gives 1,990. Numbers of up to
// three digits come back unchanged, including the negative one.
TEST(NumberFormat, MaxThreeSignificantDigitsTruncates) {
    constexpr std::int64_t kCases[][2] = {
        {-7, -7},
        {0, 0},
        {999, 999},
        {1'999, 1'990},
        {123'456'789, 123'000'000},
        {1'999'999'999'999, 1'990'000'000'000},
        // Just below a power of ten, where a floating log10 would count one digit too many.
        {999'999'999'999'999'999, 999'000'000'000'000'000},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(NumberFormat::MaxThreeSignificantDigits(c[0]), c[1]) << c[0];
    }
}

}  // namespace
}  // namespace kp
