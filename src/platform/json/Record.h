#pragma once
// Records: plain structs whose fields map to the members of a JSON object by name. A record is
// declared once, right after its struct and in the same namespace, with KP_RECORD(Type, field,
// ...), naming its fields in wire order; reading and writing both come from that one list:
//
//   struct ChaatJSON { std::string playerId; std::string messages; };
//   KP_RECORD(ChaatJSON, playerId, messages)
//
// Give every field an initializer (`{}` or `= 0`): then a designated initializer may name only
// the fields it sets without a missing-initializer warning.
//
// Reading (ReadRecord) maps members by name and never fails on content: a missing member keeps
// the field's default, an unknown member is ignored, and a member of an unexpected JSON type
// leaves that field at its default without touching the others. Leniency, field by field type:
//   std::string   a string; a number keeps its text in the shortest form that reads back the
//                 same ("200", "3.25"; "1.50" arrives as "1.5", "1e2" as "100"), a bool becomes
//                 "true"/"false"; null, arrays and objects leave the default.
//   bool          true/false; the strings "true"/"false"/"1"/"0"; the numbers 1/0.
//   int32/int64   an integer number in range; a string holding exactly a whole decimal number.
//   double        any number; a string holding exactly a decimal number.
//   optional<string>  set whenever the member is present: a string's characters, or the
//                 compact JSON of any other value; written only when set.
//   vector<X>     an array; each item read as X (an item of the wrong type reads as X's default,
//                 so positions hold).
//   record        an object, read by the same rules.
// Only a text that is not JSON at all, or whose top level is not an object, throws JsonError.
//
// Writing (WriteRecord) emits every field in the declared order. A record declared with
// KP_SPARSE_RECORD writes only the fields it carries: non-empty texts, non-empty arrays,
// non-zero numbers, true flags, set optionals and nested records; the reader of such a record
// tests a member's presence in the JSON tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

namespace kp {

template <class R, class M>
struct RecordField {
  std::string_view name;
  M R::*member;
};
template <class R, class M>  // spelled out for compilers without deduction for aggregates
RecordField(std::string_view, M R::*) -> RecordField<R, M>;

template <class T>
concept Record = requires { RecordFields(std::type_identity<T>{}); };

template <class T>
constexpr bool RecordIsSparse(std::type_identity<T>) {
  return false;
}

// Repeats a macro over up to 256 arguments (the __VA_OPT__ recursion idiom).
#define KP_PARENS ()
#define KP_EXPAND(...) KP_EXPAND4(KP_EXPAND4(KP_EXPAND4(KP_EXPAND4(__VA_ARGS__))))
#define KP_EXPAND4(...) KP_EXPAND3(KP_EXPAND3(KP_EXPAND3(KP_EXPAND3(__VA_ARGS__))))
#define KP_EXPAND3(...) KP_EXPAND2(KP_EXPAND2(KP_EXPAND2(KP_EXPAND2(__VA_ARGS__))))
#define KP_EXPAND2(...) KP_EXPAND1(KP_EXPAND1(KP_EXPAND1(KP_EXPAND1(__VA_ARGS__))))
#define KP_EXPAND1(...) __VA_ARGS__
#define KP_FOR_EACH(macro, ...) __VA_OPT__(KP_EXPAND(KP_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define KP_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(KP_FOR_EACH_AGAIN KP_PARENS(macro, __VA_ARGS__))
#define KP_FOR_EACH_AGAIN() KP_FOR_EACH_STEP

#define KP_RECORD_FIELD(field) ::kp::RecordField{#field, &Self::field},

#define KP_RECORD(Type, ...)                                         \
  constexpr auto RecordFields(std::type_identity<Type>) {            \
    using Self = Type;                                               \
    return std::tuple{KP_FOR_EACH(KP_RECORD_FIELD, __VA_ARGS__)};    \
  }

#define KP_SPARSE_RECORD(Type, ...)                                  \
  KP_RECORD(Type, __VA_ARGS__)                                       \
  constexpr bool RecordIsSparse(std::type_identity<Type>) { return true; }

namespace json_detail {

void ReadField(std::string& out, JsonValue v);
void ReadField(bool& out, JsonValue v);
void ReadField(std::int32_t& out, JsonValue v);
void ReadField(std::int64_t& out, JsonValue v);
void ReadField(double& out, JsonValue v);
void ReadField(std::optional<std::string>& out, JsonValue v);
template <class T>
void ReadField(std::vector<T>& out, JsonValue v);
template <Record T>
void ReadField(T& out, JsonValue v);

void WriteField(JsonWriter& w, const std::string& v);
void WriteField(JsonWriter& w, bool v);
void WriteField(JsonWriter& w, std::int32_t v);
void WriteField(JsonWriter& w, std::int64_t v);
void WriteField(JsonWriter& w, double v);
void WriteField(JsonWriter& w, const std::optional<std::string>& v);
template <class T>
void WriteField(JsonWriter& w, const std::vector<T>& v);
template <Record T>
void WriteField(JsonWriter& w, const T& v);

template <class M>
bool IsCarried(const M& v) {
  if constexpr (Record<M>) {
    return true;
  } else if constexpr (std::is_arithmetic_v<M>) {
    return v != M{};
  } else {
    return !v.empty();
  }
}
template <class M>
bool IsCarried(const std::optional<M>& v) {
  return v.has_value();
}

template <class T>
inline constexpr auto kFields = RecordFields(std::type_identity<T>{});

template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(kFields<T>)>>;

// How one field is read. Text fields, nearly all of the wire, are read in place through their
// offset; any other field through `read`.
struct FieldReader {
  std::string_view name;
  std::uint64_t nameKey[2];   // NameKey(name): compared before the name itself
  std::ptrdiff_t textOffset;  // of the std::string inside the record, or -1
  void (*read)(void* record, JsonValue v);
};

// Packs the bytes of a name so that two names of the same length up to 16 bytes are equal
// exactly when their keys are; longer names also compare their middle.
void NameKey(std::string_view name, std::uint64_t key[2]);

template <class T, std::size_t I>
FieldReader MakeReader() {
  constexpr auto field = std::get<I>(kFields<T>);
  using Member = std::remove_cvref_t<decltype(std::declval<T&>().*(field.member))>;
  std::ptrdiff_t textOffset = -1;
  if constexpr (std::is_same_v<Member, std::string>) {
    const T probe{};
    textOffset = reinterpret_cast<const char*>(&(probe.*(field.member))) -
                 reinterpret_cast<const char*>(&probe);
  }
  FieldReader reader{field.name, {}, textOffset, [](void* record, JsonValue v) {
                       ReadField(static_cast<T*>(record)->*(std::get<I>(kFields<T>).member), v);
                     }};
  NameKey(field.name, reader.nameKey);
  return reader;
}

template <class T, std::size_t... I>
std::array<FieldReader, sizeof...(I)> MakeReaders(std::index_sequence<I...>) {
  return {MakeReader<T, I>()...};
}

template <class T>
const FieldReader* Readers() {
  static const auto readers = MakeReaders<T>(std::make_index_sequence<kFieldCount<T>>{});
  return readers.data();
}

// Hands each member of `object` to the reader of the same name; nothing when not an object.
void ReadMembers(JsonValue object, void* record, const FieldReader* readers, std::size_t count);

template <class T>
void ReadObject(JsonValue object, T& record) {
  ReadMembers(object, &record, Readers<T>(), kFieldCount<T>);
}

template <class T>
void WriteObject(JsonWriter& w, const T& record) {
  w.BeginObject();
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          const auto& value = record.*(f.member);
          if constexpr (requires { value.has_value(); }) {
            if (!value.has_value()) return;
          }
          if (RecordIsSparse(std::type_identity<T>{}) && !IsCarried(value)) return;
          w.Key(f.name);
          WriteField(w, value);
        };
        (one(field), ...);
      },
      kFields<T>);
  w.EndObject();
}

// An array read item by item into a vector (emptied and sized by `prepare`, grown by `append`);
// record items are read straight from the array, other items through `read`.
struct ArrayTarget {
  void* vector;
  void (*prepare)(void* vector, std::size_t count);
  void* (*append)(void* vector);
  const FieldReader* readers;  // when items are records
  std::size_t readerCount;
  void (*read)(void* item, JsonValue v);  // otherwise
};
void ReadArray(JsonValue array, const ArrayTarget& target);

template <class T>
void ReadField(std::vector<T>& out, JsonValue v) {
  using Items = std::vector<T>;
  ArrayTarget target{
      &out,
      [](void* vector, std::size_t count) {
        static_cast<Items*>(vector)->clear();
        static_cast<Items*>(vector)->reserve(count);
      },
      [](void* vector) -> void* { return &static_cast<Items*>(vector)->emplace_back(); },
      nullptr, 0, [](void* item, JsonValue v) { ReadField(*static_cast<T*>(item), v); }};
  if constexpr (Record<T>) {
    target.readers = Readers<T>();
    target.readerCount = kFieldCount<T>;
  }
  ReadArray(v, target);
}

template <Record T>
void ReadField(T& out, JsonValue v) {
  ReadObject(v, out);
}

template <class T>
void WriteField(JsonWriter& w, const std::vector<T>& v) {
  w.BeginArray();
  for (const T& item : v) WriteField(w, item);
  w.EndArray();
}

template <Record T>
void WriteField(JsonWriter& w, const T& v) {
  WriteObject(w, v);
}

[[noreturn]] void ThrowNotAnObject();

}  // namespace json_detail

// Reads a record from a value of a tree: a non-object reads as the record's defaults.
template <Record T>
T ReadRecord(JsonValue object) {
  T record{};
  json_detail::ReadObject(object, record);
  return record;
}

// Reads a record from JSON text. Throws JsonError when the text is not JSON or not an object.
template <Record T>
T ReadRecord(std::string_view json, bool padded = false) {
  T record{};
  JsonDocument::ParseTransient(json, padded, [&](JsonValue root) {
    if (!root.IsObject()) json_detail::ThrowNotAnObject();
    json_detail::ReadObject(root, record);
  });
  return record;
}
// The same, parsing in place when the string has spare capacity (as EncDec::Decrypt leaves it).
template <Record T>
T ReadRecord(const std::string& json) {
  return ReadRecord<T>(std::string_view(json), JsonDocument::HasPadding(json));
}
template <Record T>
T ReadRecord(const char* json) {
  return ReadRecord<T>(std::string_view(json));
}

template <Record T>
void WriteRecord(JsonWriter& w, const T& record) {
  json_detail::WriteObject(w, record);
}

template <Record T>
std::string WriteRecord(const T& record) {
  std::string out;
  out.reserve(256);
  JsonWriter w(out);
  json_detail::WriteObject(w, record);
  return out;
}

}  // namespace kp
