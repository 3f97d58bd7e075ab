#pragma once
// Breaking a message into lines that fit a panel, before any font is at hand: the toast and the
// alert size their panels from these estimates, so they hold no renderer. The estimate errs on
// the wide side for the default Latin font, so a line never spills out of its panel.

#include <string>
#include <string_view>
#include <vector>

namespace kp {

// Width in canvas units of one line of text at the font size.
float EstimateTextWidth(std::string_view utf8, int fontSize);

// Lines of at most maxWidth each: broken at blanks, and inside a word only when the word alone
// is too wide (never inside a UTF-8 character). A newline always breaks. Empty text: no lines.
// With maxLines above 0, a text that needs more ends on the last allowed line with an ellipsis.
std::vector<std::string> WrapText(std::string_view utf8, int fontSize, float maxWidth,
                                  std::size_t maxLines = 0);

}  // namespace kp
