/*
 * Parses JSON text with simdjson and gives read access through small views. A JsonValue owns
 * nothing: it points into a parsed document and is valid only while that document lives and is not
 * parsed into again. Lookups that fail give a missing value instead of throwing, so they can be
 * chained and tested once at the end; only bad JSON text throws. Parse returns a document to keep,
 * while ParseTransientImpl lends its value for the length of one call.
 */
#include "platform/json/JsonValue.h"

#include <charconv>
#include <cstring>

#include "platform/json/JsonAccess.h"
#include "platform/json/JsonWriter.h"

namespace kp {

// Callers that pass `padded` reserve this many bytes without seeing simdjson's header, so the two
// numbers must agree.
static_assert(JsonDocument::kPadding == simdjson::SIMDJSON_PADDING);

namespace {

// Walks the tree depth first and writes members in document order. The recursion is as deep as the
// nesting, which simdjson limits when parsing.
void WriteTree(JsonWriter& w, dom::element e) {
  switch (e.type()) {
    case dom::element_type::OBJECT:
      w.BeginObject();
      for (auto field : dom::object(e)) {
        w.Key(field.key);
        WriteTree(w, field.value);
      }
      w.EndObject();
      break;
    case dom::element_type::ARRAY:
      w.BeginArray();
      for (dom::element item : dom::array(e)) WriteTree(w, item);
      w.EndArray();
      break;
    case dom::element_type::STRING: w.String(std::string_view(e)); break;
    case dom::element_type::INT64: w.Int(int64_t(e)); break;
    case dom::element_type::UINT64: {
      // simdjson uses this type only for integers too big for int64, from 9223372036854775808 up.
      // The largest has 20 digits, so 24 characters are enough.
      std::array<char, 24> buf;
      auto end = std::to_chars(buf.data(), buf.data() + buf.size(), uint64_t(e)).ptr;
      w.Raw(std::string_view(buf.data(), end - buf.data()));
      break;
    }
    case dom::element_type::DOUBLE: w.Double(double(e)); break;
    case dom::element_type::BOOL: w.Bool(bool(e)); break;
    case dom::element_type::NULL_VALUE: w.Null(); break;
  }
}

[[noreturn]] void ThrowParseError(simdjson::error_code error) {
  throw JsonError(std::string("invalid JSON text: ") + simdjson::error_message(error));
}

}  // namespace

JsonType JsonValue::Type() const {
  if (!present_) return JsonType::Missing;
  switch (JsonAccess::Element(*this).type()) {
    case dom::element_type::OBJECT: return JsonType::Object;
    case dom::element_type::ARRAY: return JsonType::Array;
    case dom::element_type::STRING: return JsonType::String;
    case dom::element_type::INT64:
    // Integer does not promise that GetInt64 succeeds: a value above the int64 range is an Integer
    // too.
    case dom::element_type::UINT64: return JsonType::Integer;
    case dom::element_type::DOUBLE: return JsonType::Number;
    case dom::element_type::BOOL: return JsonType::Bool;
    case dom::element_type::NULL_VALUE: return JsonType::Null;
  }
  return JsonType::Missing;
}

bool JsonValue::IsNumber() const {
  const JsonType t = Type();
  return t == JsonType::Integer || t == JsonType::Number;
}

// A member whose value is null is there, so this is true for it.
bool JsonValue::Has(std::string_view name) const { return !Get(name).IsMissing(); }

// at_key goes through the members in order, so the cost grows with the object and the first of two
// equal names wins.
JsonValue JsonValue::Get(std::string_view name) const {
  if (!IsObject()) return {};
  dom::element found;
  if (dom::object(JsonAccess::Element(*this)).at_key(name).get(found)) return {};
  return JsonAccess::Wrap(found);
}

// Counts from the start of the array on each call; to visit all items, Items avoids the repeated
// walk.
JsonValue JsonValue::At(std::size_t index) const {
  if (!IsArray()) return {};
  dom::element found;
  if (dom::array(JsonAccess::Element(*this)).at(index).get(found)) return {};
  return JsonAccess::Wrap(found);
}

std::size_t JsonValue::Count() const {
  switch (Type()) {
    case JsonType::Array: {
      // size() saturates on huge arrays; count those the slow way.
      dom::array a(JsonAccess::Element(*this));
      std::size_t n = a.size();
      // A lower number is exact; 16777215 itself can mean that many or more.
      if (n < 0xFFFFFF) return n;
      n = 0;
      for ([[maybe_unused]] dom::element e : a) ++n;
      return n;
    }
    case JsonType::Object: {
      dom::object o(JsonAccess::Element(*this));
      std::size_t n = o.size();
      if (n < 0xFFFFFF) return n;
      n = 0;
      for ([[maybe_unused]] auto field : o) ++n;
      return n;
    }
    default: return 0;
  }
}

JsonValue::Range<JsonValue::MemberIterator> JsonValue::Members() const {
  if (!IsObject()) return {};
  dom::object o(JsonAccess::Element(*this));
  return {JsonAccess::Members(o.begin()), JsonAccess::Members(o.end())};
}

JsonValue::Range<JsonValue::ItemIterator> JsonValue::Items() const {
  if (!IsArray()) return {};
  dom::array a(JsonAccess::Element(*this));
  return {JsonAccess::Items(a.begin()), JsonAccess::Items(a.end())};
}

// The view points into the document's own memory, so copy the text if it must outlive the
// document.
std::optional<std::string_view> JsonValue::GetString() const {
  if (!IsString()) return std::nullopt;
  return std::string_view(JsonAccess::Element(*this));
}

// Converts nothing: 3.0 is a double to simdjson and gives nullopt, as does an integer beyond the
// int64 range.
std::optional<std::int64_t> JsonValue::GetInt64() const {
  if (!present_) return std::nullopt;
  std::int64_t value;
  if (JsonAccess::Element(*this).get_int64().get(value)) return std::nullopt;
  return value;
}

// Integers are accepted and converted, which rounds beyond 2^53: 9007199254740993 comes back as
// 9007199254740992.
std::optional<double> JsonValue::GetDouble() const {
  if (!IsNumber()) return std::nullopt;
  double value;
  if (JsonAccess::Element(*this).get_double().get(value)) return std::nullopt;
  return value;
}

std::optional<bool> JsonValue::GetBool() const {
  if (!IsBool()) return std::nullopt;
  return bool(JsonAccess::Element(*this));
}

// A string comes without quotes or escapes, unlike in Print. Null, objects, arrays and missing
// values all give an empty text.
std::string JsonValue::ScalarText() const {
  switch (Type()) {
    case JsonType::String: return std::string(*GetString());
    case JsonType::Integer:
    case JsonType::Number:
    case JsonType::Bool: return Print();
    default: return {};
  }
}

std::string JsonValue::Print() const {
  std::string out;
  if (!present_) return out;
  JsonWriter w(out);
  WriteTree(w, JsonAccess::Element(*this));
  return out;
}

std::pair<std::string_view, JsonValue> JsonValue::MemberIterator::operator*() const {
  auto it = JsonAccess::Iter(*this);
  return {it.key(), JsonAccess::Wrap(it.value())};
}

JsonValue::MemberIterator& JsonValue::MemberIterator::operator++() {
  // The iterator is stored as bytes, so it is unpacked, advanced and packed again.
  auto it = JsonAccess::Iter(*this);
  ++it;
  ref_ = JsonAccess::Pack(it);
  return *this;
}

bool JsonValue::MemberIterator::operator==(const MemberIterator& other) const {
  // Pack starts from a cleared Ref, so bytes past the packed iterator match and the whole array
  // can be compared.
  return std::memcmp(ref_.bytes, other.ref_.bytes, sizeof(ref_.bytes)) == 0;
}

JsonValue JsonValue::ItemIterator::operator*() const {
  return JsonAccess::Wrap(*JsonAccess::Iter(*this));
}

JsonValue::ItemIterator& JsonValue::ItemIterator::operator++() {
  auto it = JsonAccess::Iter(*this);
  ++it;
  ref_ = JsonAccess::Pack(it);
  return *this;
}

bool JsonValue::ItemIterator::operator==(const ItemIterator& other) const {
  return std::memcmp(ref_.bytes, other.ref_.bytes, sizeof(ref_.bytes)) == 0;
}

// `root` points at `document`, so the two stay together on the heap; moving a JsonDocument moves
// only the pointer and leaves views valid.
struct JsonDocument::Impl {
  dom::document document;
  dom::element root;
};

namespace {

// One parser per thread needs no lock and keeps its working buffers from one parse to the next.
dom::parser& ThreadParser() {
  thread_local dom::parser parser;
  return parser;
}

}  // namespace

JsonDocument JsonDocument::Parse(std::string_view text) { return Parse(text, JsonDocument{}); }

// Takes over the memory of `reuse`, which ends all views into its old content, even when the parse
// throws. With `padded` the caller vouches for kPadding readable bytes after the text, and
// simdjson need not copy it.
JsonDocument JsonDocument::Parse(std::string_view text, JsonDocument&& reuse, bool padded) {
  auto impl = std::move(reuse.impl_);
  if (!impl) impl = std::make_unique<Impl>();
  if (auto error = ThreadParser()
                       .parse_into_document(impl->document, text.data(), text.size(), !padded)
                       .get(impl->root)) {
    ThrowParseError(error);
  }
  return JsonDocument(std::move(impl));
}

// The value lives in the parser's own document, which the next parse on that parser overwrites, so
// `use` must not keep it.
void JsonDocument::ParseTransientImpl(std::string_view text, bool padded, void* context,
                                      void (*use)(void*, JsonValue)) {
  thread_local int depth = 0;
  struct Nesting {
    Nesting() { ++depth; }
    // Runs on a throw as well, so a failed parse or callback does not leave the depth raised.
    ~Nesting() { --depth; }
  } nesting;
  std::optional<dom::parser> nested;
  // A call made from inside `use` has depth 2 and gets its own parser; sharing the thread's would
  // overwrite the value the outer call is still reading.
  if (depth > 1) nested.emplace();
  dom::parser& parser = nested ? *nested : ThreadParser();
  dom::element root;
  if (auto error = parser.parse(text.data(), text.size(), !padded).get(root)) {
    ThrowParseError(error);
  }
  use(context, JsonAccess::Wrap(root));
}

JsonDocument::JsonDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JsonDocument::JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
// Defaulted here because destroying the unique_ptr needs the complete Impl.
JsonDocument::~JsonDocument() = default;

JsonValue JsonDocument::Root() const {
  // True for a default-made or moved-from document, whose root is then missing.
  if (!impl_) return {};
  return JsonAccess::Wrap(impl_->root);
}

}  // namespace kp
