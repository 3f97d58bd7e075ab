#pragma once
// Inside platform/json only: the simdjson element behind a JsonValue. Not for other folders,
// which reach JSON through JsonValue and Record.h and so never compile simdjson's header.

#include <simdjson.h>

#include <cstring>
#include <type_traits>

#include "platform/json/JsonValue.h"

namespace kp {

namespace dom = simdjson::dom;

// A view is a simdjson element (document pointer and tape position) kept as plain bytes, so
// the header need not carry simdjson; the same holds for the two iterators.
struct JsonAccess {
  template <class T>
  static JsonValue::Ref Pack(const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(JsonValue::Ref));
    JsonValue::Ref ref{};
    std::memcpy(ref.bytes, &value, sizeof(T));
    return ref;
  }
  template <class T>
  static T Unpack(const JsonValue::Ref& ref) {
    T value;
    std::memcpy(&value, ref.bytes, sizeof(T));
    return value;
  }
  static JsonValue Wrap(dom::element e) { return JsonValue(Pack(e)); }
  static dom::element Element(const JsonValue& v) { return Unpack<dom::element>(v.ref_); }
  static bool Present(const JsonValue& v) { return v.present_; }

  static JsonValue::MemberIterator Members(dom::object::iterator it) {
    JsonValue::MemberIterator m;
    m.ref_ = Pack(it);
    return m;
  }
  static dom::object::iterator Iter(const JsonValue::MemberIterator& m) {
    return Unpack<dom::object::iterator>(m.ref_);
  }
  static JsonValue::ItemIterator Items(dom::array::iterator it) {
    JsonValue::ItemIterator m;
    m.ref_ = Pack(it);
    return m;
  }
  static dom::array::iterator Iter(const JsonValue::ItemIterator& m) {
    return Unpack<dom::array::iterator>(m.ref_);
  }
};

}  // namespace kp
