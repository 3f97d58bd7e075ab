#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstdint>

#include "platform/crypto/CryptoErrors.h"

namespace kp {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<bool, 256> MakeAlphabetTable() {
  std::array<bool, 256> table{};
  for (char c : kAlphabet) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kInAlphabet = MakeAlphabetTable();

// OpenSSL's decoder skips whitespace and tolerates stray padding, so the text is checked first:
// only alphabet characters, then at most two "=" that end a whole group of four.
std::size_t CheckedPadding(std::string_view text) {
  if (text.size() % 4 != 0) throw CipherError("Base64 text length is not a multiple of 4");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t body = text.size() - padding;
  bool ok = true;
  for (std::size_t i = 0; i < body; ++i) ok &= kInAlphabet[static_cast<unsigned char>(text[i])];
  if (!ok) throw CipherError("Base64 text holds a character outside the Base64 alphabet");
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
