#include <gtest/gtest.h>

#include "platform/desktop/TextLines.h"

namespace kp {
namespace {

struct WrapCase {
  const char* text;
  float maxWidth;  // at font size 10: 6 units a character
  std::vector<std::string> lines;
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtBlanksAndOnlyInsideWordsTooWideAlone) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapText(c.text, 10, c.maxWidth), c.lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTest,
    testing::Values(
        WrapCase{"", 60.f, {}},
        WrapCase{"short", 60.f, {"short"}},
        WrapCase{"one two three", 36.f, {"one", "two", "three"}},
        WrapCase{"one two three", 48.f, {"one two", "three"}},
        WrapCase{"  spaced   out  ", 40.f, {"spaced", "out"}},
        WrapCase{"  spaced   out  ", 60.f, {"spaced out"}},
        WrapCase{"abcdefghijkl", 30.f, {"abcde", "fghij", "kl"}},
        WrapCase{"first\nsecond line", 100.f, {"first", "second line"}},
        WrapCase{"wide", 1.f, {"w", "i", "d", "e"}},
        // Two-byte letters count once each and are never cut in half.
        WrapCase{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 12.f, {"\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"}}));

}  // namespace
}  // namespace kp
