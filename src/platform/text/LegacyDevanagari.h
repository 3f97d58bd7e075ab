#pragma once
// The Hindi texts of the game are stored in the 8-bit encoding of the legacy Hindi fonts: Latin
// letters and signs that those fonts draw as Devanagari glyphs, in the order the glyphs stand on
// the line. This turns such a text into Unicode Devanagari in logical order, for drawing with a
// Unicode font: one table of the encoding's characters, and the few reorderings the encoding
// implies (the short i written before its consonant, the reph written after its cluster, half
// forms completed by the vertical stroke).
//
// Stateless apart from the log of unknown characters; safe to call from anywhere on the main
// thread. Stored texts are never converted, only what is drawn.

#include <string>
#include <string_view>
#include <vector>

namespace kp {

class LegacyDevanagari {
 public:
  // The font name a label carries while it shows a text of this encoding.
  static constexpr const char* kFontName = "hindi-legacy";

  struct Result {
    std::string text;                // UTF-8
    std::vector<char32_t> unknown;   // characters the table does not know, kept as they were
  };

  // Converts `legacy` (UTF-8 of the legacy characters). A character the table does not know
  // is kept as it is and reported in `unknown`; nothing is dropped except a vowel sign or
  // nasal mark repeated straight after itself, which Devanagari cannot show twice.
  static Result Convert(std::string_view legacy);
  // Convert(), logging each unknown character once per process.
  static std::string ToUnicode(std::string_view legacy);

  // Whether `text` holds a code point of the Devanagari block.
  static bool HasDevanagari(std::string_view text);
};

}  // namespace kp
