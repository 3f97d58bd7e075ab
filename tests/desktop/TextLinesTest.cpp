/*
 * Checks how WrapText splits a text into lines for a given font size and width, first without a
 * limit on lines and then with one. Both suites are tables: each row holds a text, its limit and
 * the exact lines expected. The capped suite also measures every returned line with
 * EstimateTextWidth, so an added ellipsis must fit as well.
 */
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

// A line may fill its width exactly: "spaced out" is 10 characters, 60 units, and stays whole at
// 60, while at 40 only "spaced" (36) fits. At width 1 each line still takes one character.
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

struct CappedCase {
  const char* text;
  std::size_t maxLines;
  std::vector<std::string> lines;
};

class CappedWrapTest : public testing::TestWithParam<CappedCase> {};

// At font size 10 and width 60: ten characters a line.
TEST_P(CappedWrapTest, TextBeyondTheLastLineEndsInAnEllipsis) {
  const CappedCase& c = GetParam();
  const std::vector<std::string> lines = WrapText(c.text, 10, 60.f, c.maxLines);
  EXPECT_EQ(lines, c.lines) << c.text;
  for (const std::string& line : lines) EXPECT_LE(EstimateTextWidth(line, 10), 60.f) << line;
}

// The ellipsis takes a character's place: "three four" would fill all ten, so the cut line keeps
// nine and becomes "three fou…".
INSTANTIATE_TEST_SUITE_P(
    Texts, CappedWrapTest,
    testing::Values(CappedCase{"one two three", 2, {"one two", "three"}},
                    CappedCase{"one two three four five", 2, {"one two", "three fou\xe2\x80\xa6"}},
                    CappedCase{"abcdefghijabcdefghijabcdefghij", 2, {"abcdefghij", "abcdefghi\xe2\x80\xa6"}},
                    CappedCase{"a\nb\nc\nd", 3, {"a", "b", "c\xe2\x80\xa6"}}));

}  // namespace
}  // namespace kp
