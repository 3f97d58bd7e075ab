#pragma once
// The few tags a label with the rich-text flag may carry: <b>..</b>, <i>..</i> (drawn upright),
// <color=#rrggbb[aa]>, its short form <#rrggbb[aa]> or <color=name>..</color>, and
// <size=n>..</size> (drawn at n per cent of the label's size, as the game's texts mean it). A
// text is cut into runs of one look, which line breaks do not end; anything that only looks
// like a tag (an unknown name, a lone '<') stays text, so a player's chat line is never eaten.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"

namespace kp {

struct TextRun {
  std::string text;
  bool bold = false;
  std::optional<Color> color;  // none: the label's own colour
  int size = 0;                // 0: the label's own size
  bool operator==(const TextRun&) const = default;
};

std::vector<TextRun> ParseRichText(std::string_view text);
// The text without its tags.
std::string StripRichText(std::string_view text);
// "#rgb", "#rrggbb", "#rrggbbaa" or a few colour names; none for anything else.
std::optional<Color> ParseTagColor(std::string_view value);

}  // namespace kp
