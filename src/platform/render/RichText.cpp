/*
 * Cuts tagged text into runs by walking from one '<' to the next with a stack of looks: an opening
 * tag pushes a copy of the top look with its change, a closing tag pops, and the text between goes
 * out in the top look. Stripping runs the same parser and joins the runs, so both agree on what
 * counts as a tag. Each call has its own stack, and a tag still open at the end needs no closing.
 */
#include "platform/render/RichText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace kp {

namespace {

struct Look {
  bool bold = false;
  std::optional<Color> color;
  int size = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Applies one tag to the stack of looks; false when it is not a tag we know.
bool ApplyTag(std::string_view tag, std::vector<Look>& looks) {
  const std::string t = Lower(tag);
  const Look top = looks.back();
  // The bottom look stays, so looks.back() is valid whatever the text closes; a stray closing tag
  // vanishes without effect. The tag's name is not matched against the one it closes: in
  // "<b><size=50>x</b>y" the </b> takes off the size, and y is still bold.
  auto close = [&] {
    if (looks.size() > 1) looks.pop_back();
    return true;
  };
  if (t == "b" || t == "i") {
    // An <i> pushes an unchanged look, so that its </i> has an entry of its own to pop and does
    // not end an outer <b>.
    Look next = top;
    next.bold = next.bold || t == "b";
    looks.push_back(next);
    return true;
  }
  if (t == "/b" || t == "/i" || t == "/color" || t == "/size") return close();
  if (t.rfind("color=", 0) == 0 || t.rfind('#', 0) == 0) {
    std::string_view value = std::string_view(tag).substr(t.front() == '#' ? 0 : 6);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    std::optional<Color> c = ParseTagColor(value);
    if (!c) return false;
    Look next = top;
    next.color = c;
    looks.push_back(next);
    return true;
  }
  if (t.rfind("size=", 0) == 0) {
    int size = 0;
    const char* first = t.data() + 5;
    const char* last = t.data() + t.size();
    auto [end, ec] = std::from_chars(first, last, size);
    // The number has to fill the rest of the tag and lie in 1..200: "size=50%" stops at the '%'
    // and stays text, as does a number too big for an int.
    if (ec != std::errc() || end != last || size <= 0 || size > 200) return false;
    Look next = top;
    next.size = size;
    looks.push_back(next);
    return true;
  }
  return false;
}

void Append(std::vector<TextRun>& runs, const Look& look, std::string_view text) {
  if (text.empty()) return;
  // Joins pieces of equal look: "a <x> b" arrives as "a ", "<" and "x> b" and leaves as one run.
  if (!runs.empty() && runs.back().bold == look.bold && runs.back().color == look.color &&
      runs.back().size == look.size) {
    runs.back().text += text;
    return;
  }
  runs.push_back({std::string(text), look.bold, look.color, look.size});
}

}  // namespace

std::optional<Color> ParseTagColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    const std::string_view hex = value.substr(1);
    std::array<int, 8> d{};
    for (std::size_t i = 0; i < hex.size() && i < d.size(); ++i)
      if ((d[i] = HexDigit(hex[i])) < 0) return std::nullopt;
    // One digit stands for two equal ones: 'f' gives 15 * 17 = 255, '8' gives 136 (0x88).
    if (hex.size() == 3) return Color::FromBytes(d[0] * 17, d[1] * 17, d[2] * 17);
    if (hex.size() == 6 || hex.size() == 8) {
      const int a = hex.size() == 8 ? d[6] * 16 + d[7] : 255;
      return Color::FromBytes(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], a);
    }
    return std::nullopt;
  }
  static const std::array<std::pair<const char*, Color>, 9> kNames = {{
      {"white", Color::White()}, {"black", Color::Black()}, {"red", {1.f, 0.f, 0.f}},
      {"green", {0.f, 0.5f, 0.f}}, {"blue", {0.f, 0.f, 1.f}}, {"yellow", {1.f, 0.92f, 0.016f}},
      {"orange", {1.f, 0.65f, 0.f}}, {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}},
  }};
  const std::string name = Lower(value);
  for (const auto& [n, c] : kNames)
    if (name == n) return c;
  return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text) {
  std::vector<TextRun> runs;
  std::vector<Look> looks(1);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    if (open == std::string_view::npos) {
      Append(runs, looks.back(), text.substr(i));
      break;
    }
    Append(runs, looks.back(), text.substr(i, open - i));
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) {
      Append(runs, looks.back(), text.substr(open));
      break;
    }
    const std::string_view tag = text.substr(open + 1, close - open - 1);
    if (ApplyTag(tag, looks)) {
      i = close + 1;
    } else {
      // Gives out the '<' alone and goes on right behind it, so a real tag inside the rejected
      // stretch still works: in "<3 <b>hi" the first try is "3 <b", the next finds <b>.
      Append(runs, looks.back(), "<");
      i = open + 1;
    }
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextRun& run : ParseRichText(text)) out += run.text;
  return out;
}

}  // namespace kp
