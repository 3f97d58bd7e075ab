/*
 * Builds compact JSON by appending to the caller's string; besides that string, the flag
 * needComma_ is the one thing carried between calls. A finished value or container sets it, and
 * the next key or value goes through Separate, which turns it into a comma and clears it. Nesting
 * is not tracked, so calls must come in the order of the text: a key, its value, the next key.
 */
#include "platform/json/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kp {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s` (lead byte >= 0x80), or 0.
std::size_t Utf8SequenceLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  // Read without a bounds check, so s must not be empty; cont guards the later bytes, and a
  // sequence cut off by the end of s gives 0.
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && byte(1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  // Reached by stray continuation bytes 0x80 to 0xBF, by 0xC0 and 0xC1, which could only start
  // overlong forms, and by 0xF5 and above.
  return 0;
}

bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

}  // namespace

void JsonWriter::AppendEscaped(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && IsPlain(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else if (std::size_t n = Utf8SequenceLength(text.substr(i)); n != 0) {
      out.append(text.data() + i, n);
      i += n;
    } else {
      // One bad byte is replaced and the scan resumes at the next, so the cut-off pair E2 82
      // becomes two replacement characters.
      out += kReplacement;
      ++i;
    }
  }
  out += '"';
}

void JsonWriter::Separate() {
  if (needComma_) out_ += ',';
  needComma_ = false;
}

void JsonWriter::BeginObject() {
  Separate();
  out_ += '{';
}

void JsonWriter::EndObject() {
  out_ += '}';
  needComma_ = true;
}

void JsonWriter::BeginArray() {
  Separate();
  out_ += '[';
}

void JsonWriter::EndArray() {
  out_ += ']';
  needComma_ = true;
}

// Leaves needComma_ clear, so the value that follows the colon gets no comma before it.
void JsonWriter::Key(std::string_view name) {
  Separate();
  AppendEscaped(out_, name);
  out_ += ':';
}

void JsonWriter::String(std::string_view text) {
  Separate();
  AppendEscaped(out_, text);
  needComma_ = true;
}

void JsonWriter::Int(std::int64_t value) {
  Separate();
  // Enough for the longest value, -9223372036854775808, which takes 20 characters.
  std::array<char, 24> buf;
  auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
  out_.append(buf.data(), end);
  needComma_ = true;
}

void JsonWriter::Double(double value) {
  if (!std::isfinite(value)) return Null();
  Separate();
  std::array<char, 32> buf;
  auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
  out_.append(buf.data(), end);
  // Written as digits alone a double reads back as an integer: the same value for most, but a
  // negative zero would come back as 0 and one beyond 64 bits would not read at all.
  const bool digitsOnly =
      std::find_if(buf.data(), end, [](char c) { return c == '.' || c == 'e'; }) == end;
  // -0.0 prints as -0 and becomes -0.0; 2^63 prints as 9223372036854775808, one past the largest
  // int64, and gains .0 too. 5.0 stays 5, and -2^63 stays bare because it still fits.
  if (digitsOnly && (std::signbit(value) ? value > -1 || value < -0x1p63 : value >= 0x1p63))
    out_ += ".0";
  needComma_ = true;
}

void JsonWriter::Bool(bool value) { Raw(value ? "true" : "false"); }

void JsonWriter::Null() { Raw("null"); }

void JsonWriter::Raw(std::string_view json) {
  Separate();
  out_ += json;
  needComma_ = true;
}

}  // namespace kp
