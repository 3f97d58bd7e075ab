#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <climits>
#include <cstdint>

#include "platform/crypto/CryptoErrors.h"

namespace kp {
namespace {

// Branch-free so the compiler can check whole chunks at once: a payload is thousands of characters.
inline unsigned char OutsideAlphabet(unsigned char c) {
  const unsigned char letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
  const unsigned char digit = static_cast<unsigned char>(c - '0') < 10;
  const unsigned char sign = (c == '+') | (c == '/');
  return !(letter | digit | sign);
}

bool AllInAlphabet(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  constexpr std::size_t kChunk = 32;
  unsigned char bad = 0;
  std::size_t i = 0;
  for (; i + kChunk <= n; i += kChunk) {
    unsigned char chunk = 0;
    for (std::size_t j = 0; j < kChunk; ++j) chunk |= OutsideAlphabet(p[i + j]);
    bad |= chunk;
  }
  for (; i < n; ++i) bad |= OutsideAlphabet(p[i]);
  return bad == 0;
}

// OpenSSL's decoder skips whitespace and tolerates stray padding, so the text is checked first:
// only alphabet characters, then at most two "=" that end a whole group of four.
std::size_t CheckedPadding(std::string_view text) {
  if (text.size() % 4 != 0) throw CipherError("Base64 text length is not a multiple of 4");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  if (!AllInAlphabet(text.substr(0, text.size() - padding))) throw CipherError("Base64 text holds a character outside the Base64 alphabet");
  return padding;
}

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX / 4 * 3 - 3)) {
    throw CipherError("text too long to encode");
  }
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void Base64::DecodeInto(std::string_view text, std::string& out) {
  const std::size_t padding = CheckedPadding(text);
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw CipherError("Base64 text too long");
  out.resize(text.size() / 4 * 3 + 1);
  if (text.empty()) {
    out.clear();
    return;
  }
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) throw CipherError("malformed Base64 text");
  out.resize(static_cast<std::size_t>(n) - padding);
}

std::string Base64::Decode(std::string_view text) {
  std::string out;
  DecodeInto(text, out);
  return out;
}

}  // namespace kp
