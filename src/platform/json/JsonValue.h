#pragma once
// A read-only JSON tree. JsonDocument parses a text and owns the result; JsonValue is a small
// view of one value inside a document, valid while that document lives (copy views freely,
// never keep one past its document). A view of something that is not there (a missing member,
// an item past the end, the member of a non-object) is a valid "missing" value: every accessor
// answers it with its fallback, so walking a tree of unexpected shape never crashes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kp {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class JsonType { Missing, Null, Bool, Integer, Number, String, Array, Object };

class JsonValue {
 public:
  class MemberIterator;
  class ItemIterator;
  template <class It>
  struct Range {
    It first, last;
    It begin() const { return first; }
    It end() const { return last; }
  };

  JsonValue() = default;  // missing

  JsonType Type() const;
  bool IsMissing() const { return Type() == JsonType::Missing; }
  bool IsNull() const { return Type() == JsonType::Null; }
  bool IsBool() const { return Type() == JsonType::Bool; }
  bool IsNumber() const;  // integer or not
  bool IsString() const { return Type() == JsonType::String; }
  bool IsArray() const { return Type() == JsonType::Array; }
  bool IsObject() const { return Type() == JsonType::Object; }

  // Members of an object; a non-object has none.
  bool Has(std::string_view name) const;
  JsonValue Get(std::string_view name) const;
  JsonValue operator[](std::string_view name) const { return Get(name); }
  // Items of an array; a non-array has none.
  JsonValue At(std::size_t index) const;
  JsonValue operator[](std::size_t index) const { return At(index); }
  // Items of an array or members of an object; 0 for anything else.
  std::size_t Count() const;

  Range<MemberIterator> Members() const;  // empty unless an object
  Range<ItemIterator> Items() const;      // empty unless an array

  // Typed reads: empty unless the value has exactly that JSON type. GetInt64 accepts integers
  // that fit in 64 bits; GetDouble any number.
  std::optional<std::string_view> GetString() const;
  std::optional<std::int64_t> GetInt64() const;
  std::optional<double> GetDouble() const;
  std::optional<bool> GetBool() const;

  std::string_view AsString(std::string_view fallback = {}) const {
    return GetString().value_or(fallback);
  }
  std::int64_t AsInt64(std::int64_t fallback = 0) const { return GetInt64().value_or(fallback); }
  double AsDouble(double fallback = 0) const { return GetDouble().value_or(fallback); }
  bool AsBool(bool fallback = false) const { return GetBool().value_or(fallback); }

  // The text a scalar stands for: a string's characters, a number as written by Print, "true" /
  // "false". Empty for null, arrays, objects and missing values.
  std::string ScalarText() const;

  // Compact JSON text of the value (empty for a missing value).
  std::string Print() const;

  // Opaque position inside a document; only JsonValue.cpp looks inside.
  struct Ref {
    alignas(8) unsigned char bytes[16];
  };

 private:
  friend class JsonDocument;
  friend struct JsonAccess;
  explicit JsonValue(const Ref& ref) : ref_(ref), present_(true) {}

  Ref ref_{};
  bool present_ = false;
};

class JsonValue::MemberIterator {
 public:
  std::pair<std::string_view, JsonValue> operator*() const;
  MemberIterator& operator++();
  bool operator==(const MemberIterator& other) const;

 private:
  friend struct JsonAccess;
  JsonValue::Ref ref_{};
};

class JsonValue::ItemIterator {
 public:
  JsonValue operator*() const;
  ItemIterator& operator++();
  bool operator==(const ItemIterator& other) const;

 private:
  friend struct JsonAccess;
  JsonValue::Ref ref_{};
};

// Owns one parsed text and the tree of it. Move-only; views into it stay valid across moves.
class JsonDocument {
 public:
  // Throws JsonError for anything that is not exactly one JSON value (invalid UTF-8 included).
  static JsonDocument Parse(std::string_view text);

  // Parses `text` into this thread's scratch document and hands its root to `use`, which must not
  // keep any view past its return. No allocation once the scratch has grown to the text's size:
  // the fast road of reading one message. A nested call on the same thread gets a document of
  // its own. `text` may be read up to kPadding bytes past its end when `padded` is set.
  template <class F>
  static void ParseTransient(std::string_view text, bool padded, F&& use) {
    ParseTransientImpl(text, padded, &use, [](void* f, JsonValue root) { (*static_cast<F*>(f))(root); });
  }
  // Parses `text` into `reuse`'s storage, grown only when the text is larger than any before it
  // (an empty `reuse` starts fresh); views into the previous tree are invalid afterwards. `text`
  // may be read up to kPadding bytes past its end when `padded` is set. On JsonError `reuse` is
  // left empty.
  static JsonDocument Parse(std::string_view text, JsonDocument&& reuse, bool padded = false);

  // Whether the characters of `s` can be read in place (spare capacity of kPadding bytes).
  static bool HasPadding(const std::string& s) { return s.capacity() - s.size() >= kPadding; }
  static constexpr std::size_t kPadding = 64;

  JsonDocument();  // holds nothing: its root is missing
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  JsonValue Root() const;

 private:
  struct Impl;
  explicit JsonDocument(std::unique_ptr<Impl> impl);
  static void ParseTransientImpl(std::string_view text, bool padded, void* context,
                                 void (*use)(void*, JsonValue));
  std::unique_ptr<Impl> impl_;
};

}  // namespace kp
