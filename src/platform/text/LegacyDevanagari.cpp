/*
 * Turns UTF-8 text typed for a legacy Hindi font into Unicode Devanagari. Convert decodes the
 * bytes and feeds each character to a Builder, which maps it through Table and repairs what the
 * visual order gets wrong: a short i typed before its consonant, a reph typed after its syllable,
 * and vowels drawn in several strokes. Because of this the Builder holds state between characters,
 * and Finish must run once at the end to release a waiting short i. ToUnicode adds logging of
 * unmapped characters.
 */
#include "platform/text/LegacyDevanagari.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <set>
#include <unordered_map>

namespace kp {
namespace {

constexpr char32_t kVirama = 0x094D;
constexpr char32_t kAa = 0x093E;        // ा
constexpr char32_t kI = 0x093F;         // ि, written before its consonant in the legacy order
constexpr char32_t kE = 0x0947;         // े
constexpr char32_t kAi = 0x0948;        // ै
constexpr char32_t kO = 0x094B;         // ो
constexpr char32_t kAu = 0x094C;        // ौ
constexpr char32_t kLetterA = 0x0905;   // अ
constexpr char32_t kLetterAa = 0x0906;  // आ
constexpr char32_t kLetterO = 0x0913;   // ओ

enum class Kind { Consonant, Half, Sign, Letter, Other };

// One legacy character can stand for several code points, as '=' does with three.
struct Glyph {
  Kind kind;
  std::u32string text;
};

// The encoding's characters: full consonants, half forms (a consonant with its virama, made
// whole by a following "a"), vowel signs, vowel letters and marks.
const std::unordered_map<char32_t, Glyph>& Table() {
  static const std::unordered_map<char32_t, Glyph> table = {
      {U'k', {Kind::Consonant, U"\u0915"}},  // क
      {U'%', {Kind::Consonant, U"\u0916"}},  // ख
      {U'g', {Kind::Consonant, U"\u0917"}},  // ग
      {U'c', {Kind::Consonant, U"\u091A"}},  // च
      {U'^', {Kind::Consonant, U"\u091B"}},  // छ
      {U'j', {Kind::Consonant, U"\u091C"}},  // ज
      {U'$', {Kind::Consonant, U"\u091F"}},  // ट
      {U'@', {Kind::Consonant, U"\u0921"}},  // ड
      {U't', {Kind::Consonant, U"\u0924"}},  // त
      {U'd', {Kind::Consonant, U"\u0926"}},  // द
      {U'/', {Kind::Consonant, U"\u0927"}},  // ध
      {U'n', {Kind::Consonant, U"\u0928"}},  // न
      {U'p', {Kind::Consonant, U"\u092A"}},  // प
      {U'f', {Kind::Consonant, U"\u092B"}},  // फ
      {U'b', {Kind::Consonant, U"\u092C"}},  // ब
      {U'm', {Kind::Consonant, U"\u092E"}},  // म
      {U'y', {Kind::Consonant, U"\u092F"}},  // य
      {U'r', {Kind::Consonant, U"\u0930"}},  // र
      {U'l', {Kind::Consonant, U"\u0932"}},  // ल
      {U'v', {Kind::Consonant, U"\u0935"}},  // व
      {U'x', {Kind::Consonant, U"\u0936"}},  // श
      {U's', {Kind::Consonant, U"\u0938"}},  // स
      {U'h', {Kind::Consonant, U"\u0939"}},  // ह
      {U'=', {Kind::Consonant, U"\u0915\u094D\u0937"}},  // क्ष
      {U'ä', {Kind::Consonant, U"\u0930\u0942"}},        // रू, one glyph in the font
      {U'K', {Kind::Half, U"\u0915\u094D"}},   // क्
      {U'B', {Kind::Half, U"\u092C\u094D"}},   // ब्
      {U'N', {Kind::Half, U"\u0928\u094D"}},   // न्
      {U'L', {Kind::Half, U"\u0932\u094D"}},   // ल्
      {U'X', {Kind::Half, U"\u0936\u094D"}},   // श्
      {U'+', {Kind::Half, U"\u0915\u094D\u0937\u094D"}},  // क्ष्
      {U'a', {Kind::Sign, U"\u093E"}},  // ा
      {U'I', {Kind::Sign, U"\u0940"}},  // ी
      {U'u', {Kind::Sign, U"\u0941"}},  // ु
      {U'U', {Kind::Sign, U"\u0942"}},  // ू
      {U'e', {Kind::Sign, U"\u0947"}},  // े
      {U'W', {Kind::Sign, U"\u0948"}},  // ै
      {U'o', {Kind::Sign, U"\u094B"}},  // ो
      {U'\'', {Kind::Sign, U"\u0902"}},  // ं
      {U'{', {Kind::Sign, U"\u094D\u0930"}},  // ्र, the r below its consonant
      {U'A', {Kind::Letter, U"\u0905"}},       // अ
      {U'š', {Kind::Letter, U"\u0907"}},       // इ
      {U'£', {Kind::Letter, U"\u0909"}},       // उ
      {U'-', {Kind::Other, U"\u0964"}},        // ।
  };
  return table;
}

// Characters both scripts share: kept as they are without a word.
bool IsNeutral(char32_t c) {
  return c == U' ' || c == U'\n' || c == U'\t' || (c >= U'0' && c <= U'9') || c == U'.' ||
         c == U',' || c == U'!' || c == U'?' || c == U':' || c == U'(' || c == U')' ||
         c == U'"' || c == U';';
}

// The second range holds the precomposed consonants with a dot below.
bool IsConsonant(char32_t c) { return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F); }

std::u32string Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the sequence length; 0 marks a stray continuation byte
    // or an invalid lead byte.
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A bad or cut-off sequence costs one byte and one replacement character, then decoding
    // resumes at the next byte.
    if (length == 0 || i + length > s.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The shift leaves the payload bits of a multi-byte lead: 0x1F, 0x0F or 0x07. For C3 A4 that
    // yields 0x03, and then 0x03 << 6 | 0x24 gives U+00E4.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

// U+0915 takes the three-byte branch and becomes E0 A4 95.
void Encode(std::u32string_view text, std::string& out) {
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// Builds the logical text glyph by glyph.
class Builder {
 public:
  void Add(char32_t legacy) {
    const auto& table = Table();
    const auto it = table.find(legacy);
    if (it == table.end()) return Plain(legacy);
    const Glyph& g = it->second;
    // A waiting short i is written before anything but the below-base r, which belongs to the same
    // cluster: "ip{" gives प, then ्र, and the ि last.
    if (pendingSign_ && !(g.kind == Kind::Sign && g.text == U"\u094D\u0930")) FlushShortI();
    switch (g.kind) {
      case Kind::Consonant: return Consonant(g.text);
      // A half form leaves pendingI_ set, so in "iNd" the short i passes न् and lands after द.
      case Kind::Half: return Append(g.text);
      case Kind::Sign: return Sign(legacy, g.text);
      case Kind::Letter: return Append(g.text);
      case Kind::Other: return Append(g.text);
    }
  }

  // Inserts र् in front of the last consonant cluster instead of at the end: for "kmaR" the text
  // so far is कमा, the search steps back over ा to म, and the result is कर्मा.
  void Reph() {
    if (pendingSign_) FlushShortI();
    std::size_t at = out_.size();
    while (at > 0 && !IsConsonant(out_[at - 1])) --at;  // back over the vowel signs
    if (at == 0) return Append(U"\u0930\u094D");
    // Now the index of the last full consonant; the loop below moves it to the start of the
    // conjunct, so that र् goes before न् in न्द.
    --at;
    while (at >= 2 && out_[at - 1] == kVirama && IsConsonant(out_[at - 2])) at -= 2;  // half forms
    out_.insert(at, U"\u0930\u094D");
  }

  void Plain(char32_t c) {
    if (pendingSign_) FlushShortI();
    if (pendingI_) {  // a short i with no consonant after it stays where it was
      out_ += kI;
      pendingI_ = false;
    }
    out_ += c;
  }

  std::u32string Finish() {
    if (pendingSign_) FlushShortI();
    if (pendingI_) out_ += kI;
    return std::move(out_);
  }

  void ShortI() { pendingI_ = true; }

 private:
  void Append(std::u32string_view text) { out_ += text; }

  void Consonant(std::u32string_view text) {
    out_ += text;
    CompletedConsonant();
  }

  void CompletedConsonant() {
    if (!pendingI_) return;
    pendingI_ = false;
    pendingSign_ = true;  // after a ्र that may still follow
  }

  void FlushShortI() {
    pendingSign_ = false;
    out_ += kI;
  }

  void Sign(char32_t legacy, std::u32string_view text) {
    const char32_t last = out_.empty() ? 0 : out_.back();
    // "Ka" is क् plus a stroke: dropping the virama leaves क. This counts as a completed
    // consonant, so "iKa" gives कि.
    if (legacy == U'a' && last == kVirama && out_.size() >= 2 && IsConsonant(out_[out_.size() - 2])) {
      out_.pop_back();  // the stroke that makes a half form whole
      return CompletedConsonant();
    }
    if (legacy == U'a' && last == kLetterA) {
      out_.back() = kLetterAa;
      return;
    }
    // The legacy text spells ो as ा and े, so "kae" becomes को; the two must merge into one code
    // point.
    if (legacy == U'e' && last == kAa) {
      out_.back() = kO;
      return;
    }
    if (legacy == U'e' && last == kLetterAa) {
      out_.back() = kLetterO;
      return;
    }
    // Two strokes again: "keW" ends in ै alone, not in े and ै.
    if (legacy == U'W' && (last == kE || last == kAi)) {
      out_.back() = kAi;
      return;
    }
    if (legacy == U'W' && last == kAa) {
      out_.back() = kAu;
      return;
    }
    // Covers single code points only, so a repeated ्र is written twice.
    if (text.size() == 1 && last == text[0]) return;  // a sign typed twice shows once
    out_ += text;
  }

  std::u32string out_;
  bool pendingI_ = false;     // a short i waits for its consonant
  bool pendingSign_ = false;  // the short i follows the consonant just written
};

}  // namespace

LegacyDevanagari::Result LegacyDevanagari::Convert(std::string_view legacy) {
  Builder builder;
  Result result;
  for (char32_t c : Decode(legacy)) {
    // The characters i and R are absent from Table because their place depends on the neighbours,
    // so they must be caught before the lookup.
    if (c == U'i') {
      builder.ShortI();
    } else if (c == U'R') {
      builder.Reph();
    } else if (Table().count(c)) {
      builder.Add(c);
    } else {
      // Every occurrence is recorded, in order and with repeats; ToUnicode narrows them down for
      // the log.
      if (!IsNeutral(c)) result.unknown.push_back(c);
      builder.Plain(c);
    }
  }
  Encode(builder.Finish(), result.text);
  return result;
}

std::string LegacyDevanagari::ToUnicode(std::string_view legacy) {
  Result result = Convert(legacy);
  if (!result.unknown.empty()) {
    // Shared by all calls in the process, hence the lock; a character is logged the first time and
    // then stays quiet.
    static std::mutex mutex;
    static std::set<char32_t> logged;
    std::lock_guard lock(mutex);
    for (char32_t c : result.unknown)
      if (logged.insert(c).second)
        spdlog::info("Hindi text: U+{:04X} is not in the legacy font table; shown as it is",
                     static_cast<unsigned>(c));
  }
  return std::move(result.text);
}

// The whole block U+0900 to U+097F counts, so the danda । alone is enough.
bool LegacyDevanagari::HasDevanagari(std::string_view text) {
  for (char32_t c : Decode(text))
    if (c >= 0x0900 && c <= 0x097F) return true;
  return false;
}

}  // namespace kp
