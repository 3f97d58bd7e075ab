/*
 * Breaks text into lines by an estimated width, counting code points instead of measuring glyphs.
 * WrapText splits at newlines and WrapParagraph fills lines word by word, cutting words too long
 * for a line. Runs of spaces shrink to one, and empty paragraphs yield no line.
 */
#include "platform/desktop/TextLines.h"

#include <algorithm>

namespace kp {
namespace {

// An average advance of 0.6 em covers the default font's Latin letters, digits and signs.
constexpr float kAdvancePerEm = 0.6f;

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the others counts
// characters.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CodePointCount(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The longest prefix of word (whole characters, at least one) that fits maxWidth.
std::size_t FittingPrefix(std::string_view word, int fontSize, float maxWidth) {
  std::size_t end = 0;
  for (std::size_t i = 1; i <= word.size(); ++i) {
    if (i < word.size() && IsContinuationByte(word[i])) continue;
    // The first character is accepted whatever its width, so the cutting loop in WrapParagraph
    // advances even when maxWidth is narrower than one character.
    if (end > 0 && EstimateTextWidth(word.substr(0, i), fontSize) > maxWidth) break;
    end = i;
  }
  return end;
}

void WrapParagraph(std::string_view paragraph, int fontSize, float maxWidth,
                   std::vector<std::string>& lines) {
  std::string line;
  std::size_t pos = 0;
  while (pos < paragraph.size()) {
    if (paragraph[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = paragraph.find(' ', pos);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(pos, end - pos);
    pos = end;
    const std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
    if (EstimateTextWidth(joined, fontSize) <= maxWidth) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    while (EstimateTextWidth(word, fontSize) > maxWidth) {
      const std::size_t cut = FittingPrefix(word, fontSize, maxWidth);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    // The remainder of a cut word stays open, so following words can join it.
    line = std::string(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

void EraseLastCharacter(std::string& text) {
  while (!text.empty()) {
    const bool lead = !IsContinuationByte(text.back());
    text.pop_back();
    if (lead) return;
  }
}

// At size 20 a character counts as 12 units, so with maxWidth 65 "hello" becomes "hell…". If
// nothing else fits, the ellipsis stands alone.
void EndWithEllipsis(std::string& line, int fontSize, float maxWidth) {
  while (!line.empty() &&
         EstimateTextWidth(line + std::string(kEllipsis), fontSize) > maxWidth)
    EraseLastCharacter(line);
  line += kEllipsis;
}

}  // namespace

float EstimateTextWidth(std::string_view utf8, int fontSize) {
  return static_cast<float>(CodePointCount(utf8)) * kAdvancePerEm * static_cast<float>(fontSize);
}

std::vector<std::string> WrapText(std::string_view utf8, int fontSize, float maxWidth,
                                  std::size_t maxLines) {
  std::vector<std::string> lines;
  // Runs until there is one line more than allowed, which proves that text was left over and the
  // last kept line needs the ellipsis. A maxLines of 0 means no limit.
  while (!utf8.empty() && (maxLines == 0 || lines.size() <= maxLines)) {
    std::size_t end = utf8.find('\n');
    if (end == std::string_view::npos) end = utf8.size();
    WrapParagraph(utf8.substr(0, end), fontSize, maxWidth, lines);
    utf8.remove_prefix(std::min(end + 1, utf8.size()));
  }
  if (maxLines > 0 && lines.size() > maxLines) {
    lines.resize(maxLines);
    EndWithEllipsis(lines.back(), fontSize, maxWidth);
  }
  return lines;
}

}  // namespace kp
