#pragma once
// Compact JSON text, appended to a string the caller owns. Strings are written as valid JSON
// whatever bytes they hold: '"', '\' and control characters are escaped (controls as \u00XX), and
// bytes that are not UTF-8 are replaced by U+FFFD, so every text we write parses on the other side.
// The writer puts the commas; the caller keeps keys and values paired and containers balanced.

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);
  void String(std::string_view text);
  void Int(std::int64_t value);
  void Double(double value);  // shortest text that reads back the same; null when not finite
  void Bool(bool value);
  void Null();
  // A JSON text written as it is; the caller vouches that it is valid JSON.
  void Raw(std::string_view json);

  static void AppendEscaped(std::string& out, std::string_view text);  // with the quotes

 private:
  void Separate();
  std::string& out_;
  bool needComma_ = false;
};

}  // namespace kp
