#include "platform/json/Record.h"

#include "platform/json/JsonAccess.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// What tells the names of one record apart cheaply: the length, the first, middle and last
// bytes. Records whose names it cannot tell apart are searched name by name instead.
inline std::uint64_t Fingerprint(std::string_view name) {
  const std::size_t n = name.size();
  if (n == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  return n | std::uint64_t{p[0]} << 32 | std::uint64_t{p[n >> 1]} << 40 |
         std::uint64_t{p[n - 1]} << 48;
}

inline std::size_t Slot(const RecordReaders& readers, std::string_view name) {
  return static_cast<std::size_t>((Fingerprint(name) * readers.seed) >> readers.shift);
}

template <class T>
T Load(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Two texts of the same length `n`, compared by overlapping loads: field names are short, and a
// call to memcmp would cost more than the comparison itself.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    const std::uint64_t head = Load<std::uint64_t>(a) ^ Load<std::uint64_t>(b);
    const std::uint64_t tail = Load<std::uint64_t>(a + n - 8) ^ Load<std::uint64_t>(b + n - 8);
    return (head | tail) == 0 && (n <= 16 || std::memcmp(a + 8, b + 8, n - 16) == 0);
  }
  if (n >= 4) {
    return ((Load<std::uint32_t>(a) ^ Load<std::uint32_t>(b)) |
            (Load<std::uint32_t>(a + n - 4) ^ Load<std::uint32_t>(b + n - 4))) == 0;
  }
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

inline const FieldReader* FindField(const RecordReaders& readers, std::string_view name) {
  if (readers.slots) [[likely]] {
    const unsigned number = readers.slots[Slot(readers, name)];
    if (number == 0) return nullptr;
    const FieldReader& field = readers.fields[number - 1];
    return field.name.size() == name.size() &&
                   SameBytes(field.name.data(), name.data(), name.size())
               ? &field
               : nullptr;
  }
  for (std::size_t i = 0; i < readers.count; ++i) {
    if (readers.fields[i].name == name) return &readers.fields[i];
  }
  return nullptr;
}

// Anything but a string is rare on the wire: kept out of the loop that reads the strings.
[[gnu::noinline]] void ReadTextOfOtherType(std::string& out, dom::element e) {
  switch (e.type()) {
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
    case dom::element_type::BOOL: out = JsonAccess::Wrap(e).ScalarText(); break;
    default: break;
  }
}

inline void ReadText(std::string& out, dom::element e) {
  std::string_view text;
  if (!e.get_string().get(text)) [[likely]] {
    out.assign(text.data(), text.size());
  } else {
    ReadTextOfOtherType(out, e);
  }
}

void ReadObjectMembers(dom::object object, void* record, const RecordReaders& readers) {
  for (auto member : object) {
    const FieldReader* field = FindField(readers, member.key);
    if (field == nullptr) continue;
    if (field->textOffset >= 0) {
      ReadText(*reinterpret_cast<std::string*>(static_cast<char*>(record) + field->textOffset),
               member.value);
    } else {
      field->read(record, JsonAccess::Wrap(member.value));
    }
  }
}

}  // namespace

void IndexNames(RecordReaders& readers) {
  readers.slots.reset();
  const std::size_t count = readers.count;
  if (count == 0 || count > 254) return;
  std::vector<std::uint64_t> prints;
  for (std::size_t i = 0; i < count; ++i) prints.push_back(Fingerprint(readers.fields[i].name));
  std::sort(prints.begin(), prints.end());
  if (std::adjacent_find(prints.begin(), prints.end()) != prints.end()) return;
  // A table four times the fields needs a few hundred tries at most; a bigger one fewer.
  unsigned bits = 3;
  while ((std::size_t{1} << bits) < 4 * count) ++bits;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (; bits <= 12; ++bits) {
    const std::size_t size = std::size_t{1} << bits;
    auto slots = std::make_unique<std::uint8_t[]>(size);
    for (int attempt = 0; attempt < 20000; ++attempt) {
      state += 0x9E3779B97F4A7C15u;  // splitmix64
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      readers.seed = (z ^ (z >> 31)) | 1;
      readers.shift = 64 - bits;
      std::fill_n(slots.get(), size, std::uint8_t{0});
      bool clash = false;
      for (std::size_t i = 0; i < count && !clash; ++i) {
        std::uint8_t& slot = slots[Slot(readers, readers.fields[i].name)];
        clash = slot != 0;
        slot = static_cast<std::uint8_t>(i + 1);
      }
      if (!clash) {
        readers.slots = std::move(slots);
        return;
      }
    }
  }
}

void ReadMembers(JsonValue object, void* record, const RecordReaders& readers) {
  dom::object members;
  if (object.IsMissing() || JsonAccess::Element(object).get_object().get(members)) return;
  ReadObjectMembers(members, record, readers);
}

void ReadArray(JsonValue array, const ArrayTarget& target) {
  dom::array items;
  if (array.IsMissing() || JsonAccess::Element(array).get_array().get(items)) return;
  target.prepare(target.vector, items.size());
  for (dom::element item : items) {
    void* slot = target.append(target.vector);
    dom::object members;
    if (target.readers == nullptr) {
      target.read(slot, JsonAccess::Wrap(item));
    } else if (!item.get_object().get(members)) {
      ReadObjectMembers(members, slot, *target.readers);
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
