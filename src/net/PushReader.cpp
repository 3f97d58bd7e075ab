/*
 * Opens the envelope of a push, decrypts it and hands the text on as a TableEvent. The text and
 * tree buffers travel with that event, and Recycle brings them back for the next Read.
 */
#include "net/PushReader.h"

#include <cstring>

#include "platform/crypto/EncDec.h"

namespace kp {

namespace {

constexpr std::string_view kOpening = "{\"data\":\"";
constexpr std::string_view kClosing = "\"}";

// The string of {"data":"<chars>"} when the text is exactly that and the string holds no
// escape; empty otherwise.
std::string_view PlainDataString(std::string_view text) {
  // Opening and closing may not share a quote: {"data":"} is 10 characters, matches both ends, and
  // would make 10 - 9 - 2 wrap round.
  if (text.size() < kOpening.size() + kClosing.size() || !text.starts_with(kOpening) ||
      !text.ends_with(kClosing))
    return {};
  const std::string_view inner =
      text.substr(kOpening.size(), text.size() - kOpening.size() - kClosing.size());
  if (std::memchr(inner.data(), '"', inner.size()) || std::memchr(inner.data(), '\\', inner.size()))
    return {};
  return inner;
}

}  // namespace

std::string_view PushReader::CipherText(std::string_view eventText, std::string& scratch) {
  if (const std::string_view inner = PlainDataString(eventText); !inner.empty()) return inner;
  scratch.clear();
  JsonDocument::ParseTransient(eventText, false, [&scratch](JsonValue root) {
    const auto data = root.Get("data").GetString();
    if (!data) throw JsonError("the push carries no \"data\" string");
    // Copied out, since the returned view has to outlive this callback.
    scratch.assign(*data);
  });
  return scratch;
}

TableEvent PushReader::Read(std::string_view eventText, const EncDec& cipher) {
  cipher.DecryptInto(CipherText(eventText, scratch_), text_);
  return TableEvent::FromText(std::move(text_), std::move(tree_));
}

void PushReader::Recycle(TableEvent&& event) { std::move(event).Recycle(text_, tree_); }

}  // namespace kp
