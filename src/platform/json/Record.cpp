/*
 * Fills the fields of a struct from a parsed JSON object through a table of FieldReader entries,
 * so one untyped loop serves every record type. ReadMembers and ReadArray check the shape of a
 * value and hand objects to ReadObjectMembers, which finds each member's reader by name and either
 * writes a text field at its offset or calls the reader's function, which leads back to a
 * ReadField overload. A value that does not fit a scalar field leaves it as it was. The WriteField
 * overloads pass single values on to JsonWriter.
 */
#include "platform/json/Record.h"

#include "platform/json/JsonAccess.h"

#include <charconv>
#include <cmath>
#include <cstring>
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
    // The whole text must be consumed and fit 64 bits: "42" is read, "42 " and "4.2" are refused.
    if (ec != std::errc() || ptr != end || text->empty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

template <class T>
T Load(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Overlapping loads cover every byte of a name of up to 16 bytes and read none past its end.
inline void PackName(const char* p, std::size_t n, std::uint64_t key[2]) {
  // Ten bytes give bytes 0-7 and 2-9; in the next branch five bytes give 0-3 and 1-4 within one
  // word.
  if (n >= 8) {
    key[0] = Load<std::uint64_t>(p);
    key[1] = Load<std::uint64_t>(p + n - 8);
  } else if (n >= 4) {
    key[0] = Load<std::uint32_t>(p) | std::uint64_t{Load<std::uint32_t>(p + n - 4)} << 32;
    key[1] = 0;
  } else if (n > 0) {
    // A single byte fills all three places, and two bytes repeat the second, so "a" and "aa" pack
    // alike: keys may be compared only between names of equal length.
    key[0] = std::uint64_t{static_cast<unsigned char>(p[0])} |
             std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
             std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    key[1] = 0;
  } else {
    key[0] = key[1] = 0;
  }
}

// Field names are short and compared for every member: most mismatches end at the length.
inline bool SameName(const FieldReader& reader, std::string_view name, const std::uint64_t key[2]) {
  // The keys hold the first and last 8 bytes of a long name, so one of 20 bytes leaves just bytes
  // 8 to 11 to memcmp.
  return reader.name.size() == name.size() && reader.nameKey[0] == key[0] &&
         reader.nameKey[1] == key[1] &&
         (name.size() <= 16 ||
          std::memcmp(reader.name.data() + 8, name.data() + 8, name.size() - 16) == 0);
}

void ReadText(std::string& out, dom::element e) {
  std::string_view text;
  if (!e.get_string().get(text)) {
    out.assign(text);
    return;
  }
  switch (e.type()) {
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
    case dom::element_type::BOOL: out = JsonAccess::Wrap(e).ScalarText(); break;
    default: break;
  }
}

void ReadObjectMembers(dom::object object, void* record, const FieldReader* readers,
                       std::size_t count) {
  // Members usually come in declared order: search from just after the last match.
  std::size_t next = 0;
  for (auto member : object) {
    const std::string_view name = member.key;
    std::uint64_t key[2];
    PackName(name.data(), name.size(), key);
    for (std::size_t k = 0; k < count; ++k) {
      // next and k are both below count, so one subtraction is enough to wrap: with 3 readers and
      // next at 2, the search visits 2, 0, 1. An unknown member tries them all and leaves next
      // alone.
      std::size_t i = next + k;
      if (i >= count) i -= count;
      const FieldReader& reader = readers[i];
      if (!SameName(reader, name, key)) continue;
      if (reader.textOffset >= 0) {
        ReadText(*reinterpret_cast<std::string*>(static_cast<char*>(record) + reader.textOffset),
                 member.value);
      } else {
        reader.read(record, JsonAccess::Wrap(member.value));
      }
      // A name that occurs twice in the object is read twice, so a later text replaces an earlier
      // one.
      next = i + 1 == count ? 0 : i + 1;
      break;
    }
  }
}

}  // namespace

void NameKey(std::string_view name, std::uint64_t key[2]) {
  PackName(name.data(), name.size(), key);
}

void ReadMembers(JsonValue object, void* record, const FieldReader* readers, std::size_t count) {
  dom::object members;
  if (object.IsMissing() || JsonAccess::Element(object).get_object().get(members)) return;
  ReadObjectMembers(members, record, readers, count);
}

void ReadArray(JsonValue array, const ArrayTarget& target) {
  dom::array items;
  if (array.IsMissing() || JsonAccess::Element(array).get_array().get(items)) return;
  // Clears the vector, so [] empties it, while a missing value or a non-array has already returned
  // and left it untouched.
  target.prepare(target.vector, items.size());
  for (dom::element item : items) {
    // Appended before the item's type is known, so an item that is not an object still leaves a
    // default record in its place.
    void* slot = target.append(target.vector);
    dom::object members;
    if (target.readers == nullptr) {
      target.read(slot, JsonAccess::Wrap(item));
    } else if (!item.get_object().get(members)) {
      ReadObjectMembers(members, slot, target.readers, target.readerCount);
    }
  }
}

void ReadField(std::string& out, JsonValue v) {
  if (!v.IsMissing()) ReadText(out, JsonAccess::Element(v));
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
    // from_chars also accepts "inf" and "nan", which isfinite turns away.
    if (ec == std::errc() && ptr == end && std::isfinite(value)) out = value;
  }
}

void ReadField(std::optional<std::string>& out, JsonValue v) {
  if (v.IsMissing()) return;
  if (auto text = v.GetString()) {
    out.emplace(*text);
  } else {
    // A present null ends up as the text null, not as an unset optional.
    out = v.Print();
  }
}

void WriteField(JsonWriter& w, const std::string& v) { w.String(v); }
void WriteField(JsonWriter& w, bool v) { w.Bool(v); }
void WriteField(JsonWriter& w, std::int32_t v) { w.Int(v); }
void WriteField(JsonWriter& w, std::int64_t v) { w.Int(v); }
void WriteField(JsonWriter& w, double v) { w.Double(v); }
// WriteObject skips an unset optional before writing its key, so no key is left without a value.
void WriteField(JsonWriter& w, const std::optional<std::string>& v) {
  if (v) w.String(*v);
}

void ThrowNotAnObject() { throw JsonError("JSON text is not an object"); }

}  // namespace kp::json_detail
