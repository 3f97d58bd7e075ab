/*
 * Checks how text with markup is cut into runs that each have one look, how the tags are stripped
 * to leave plain words, and which colour values a tag may hold.
 */
#include "platform/render/RichText.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// The defaults stand for text outside any tag: not bold, no colour of its own, and size 0 for no
// size set.
TextRun MakeRun(std::string text, bool bold = false, std::optional<Color> color = std::nullopt,
            int size = 0) {
  return {std::move(text), bold, color, size};
}

TEST(RichText, CutsTextIntoRunsOfOneLook) {
  const Color red = Color::FromBytes(255, 0, 0);
  struct Case {
    std::string text;
    std::vector<TextRun> runs;
  };
  // An opening tag with a bad value stays in the text whole, while a closing tag with nothing to
  // close is dropped. Empty text gives no runs, not one empty run.
  const std::vector<Case> cases = {
      {"plain", {MakeRun("plain")}},
      {"<b>bold</b> then", {MakeRun("bold", true), MakeRun(" then")}},
      {"<color=#ff0000>red</color>", {MakeRun("red", false, red)}},
      {"<color=\"red\">red</color>", {MakeRun("red", false, red)}},
      {"<COLOR=#F00>r</COLOR>", {MakeRun("r", false, red)}},
      {"<b><color=#ff0000>both</color></b>", {MakeRun("both", true, red)}},
      {"<size=30>big</size>", {MakeRun("big", false, std::nullopt, 30)}},
      {"<#FF0000FF>short</color>", {MakeRun("short", false, red)}},
      {"<#chat> line", {MakeRun("<#chat> line")}},
      // What only looks like a tag is text, so chat lines keep their words.
      {"a < b > c", {MakeRun("a < b > c")}},
      {"<3 you", {MakeRun("<3 you")}},
      {"<color=#zzzzzz>x", {MakeRun("<color=#zzzzzz>x")}},
      {"open <b", {MakeRun("open <b")}},
      {"</b>stray close", {MakeRun("stray close")}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.text), c.runs) << c.text;
  EXPECT_EQ(StripRichText("<b>Ram</b> won <color=#ffd700>1.5K</color>"), "Ram won 1.5K");
}

TEST(RichText, ReadsColourValues) {
  EXPECT_EQ(ParseTagColor("#ffffff"), Color::White());
  // The last two of eight digits are alpha: hex 80 is 128.
  EXPECT_EQ(ParseTagColor("#00000080"), Color::FromBytes(0, 0, 0, 128));
  EXPECT_EQ(ParseTagColor("white"), Color::White());
  // Five digits fit none of the short or long forms, so there is no colour at all rather than a
  // guess.
  EXPECT_EQ(ParseTagColor("#12345"), std::nullopt);
  EXPECT_EQ(ParseTagColor("#"), std::nullopt);
  EXPECT_EQ(ParseTagColor("rainbow"), std::nullopt);
}

}  // namespace
}  // namespace kp
