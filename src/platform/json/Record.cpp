#include "platform/json/Record.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kp::json_detail {
namespace {

template <class T>
std::optional<T> WholeNumber(JsonValue v) {
  std::int64_t value;
  if (auto n = v.GetInt64()) {
    value = *n;
  } else if (auto text = v.GetString()) {
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end || text->empty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

}  // namespace

void ReadField(std::string& out, JsonValue v) {
  switch (v.Type()) {
    case JsonType::String: out.assign(*v.GetString()); break;
    case JsonType::Integer:
    case JsonType::Number:
    case JsonType::Bool: out = v.ScalarText(); break;
    default: break;
  }
}

void ReadField(bool& out, JsonValue v) {
  if (auto b = v.GetBool()) {
    out = *b;
  } else if (auto text = v.GetString()) {
    if (*text == "true" || *text == "1") out = true;
    if (*text == "false" || *text == "0") out = false;
  } else if (auto n = v.GetInt64(); n && (*n == 0 || *n == 1)) {
    out = *n == 1;
  }
}

void ReadField(std::int32_t& out, JsonValue v) {
  if (auto n = WholeNumber<std::int32_t>(v)) out = *n;
}

void ReadField(std::int64_t& out, JsonValue v) {
  if (auto n = WholeNumber<std::int64_t>(v)) out = *n;
}

void ReadField(double& out, JsonValue v) {
  if (auto d = v.GetDouble()) {
    out = *d;
  } else if (auto text = v.GetString(); text && !text->empty()) {
    double value;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec == std::errc() && ptr == end && std::isfinite(value)) out = value;
  }
}

void ReadField(std::optional<std::string>& out, JsonValue v) {
  if (v.IsMissing()) return;
  if (auto text = v.GetString()) {
    out.emplace(*text);
  } else {
    out = v.Print();
  }
}

void WriteField(JsonWriter& w, const std::string& v) { w.String(v); }
void WriteField(JsonWriter& w, bool v) { w.Bool(v); }
void WriteField(JsonWriter& w, std::int32_t v) { w.Int(v); }
void WriteField(JsonWriter& w, std::int64_t v) { w.Int(v); }
void WriteField(JsonWriter& w, double v) { w.Double(v); }
void WriteField(JsonWriter& w, const std::optional<std::string>& v) {
  if (v) w.String(*v);
}

void ThrowNotAnObject() { throw JsonError("JSON text is not an object"); }

}  // namespace kp::json_detail
