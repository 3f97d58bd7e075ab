#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/crypto/CryptoErrors.h"

namespace kp {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One table per position in a group of four characters: each holds the character's six bits
// already in place among the group's three bytes (first byte lowest), so a group decodes with
// four lookups OR-ed together. A character outside the alphabet sets bit 24 in every table: one
// test after the whole text tells whether any was.
constexpr std::uint32_t kOutside = 0x01000000;
struct DecodeTables {
  std::uint32_t at[4][256];
};
constexpr DecodeTables MakeDecodeTables() {
  DecodeTables t{};
  for (auto& table : t.at) {
    for (auto& entry : table) entry = kOutside;
  }
  for (std::uint32_t v = 0; v < kAlphabet.size(); ++v) {
    const auto c = static_cast<unsigned char>(kAlphabet[v]);
    t.at[0][c] = v << 2;
    t.at[1][c] = (v >> 4) | (v & 0x0F) << 12;
    t.at[2][c] = (v >> 2) << 8 | (v & 0x03) << 22;
    t.at[3][c] = v << 16;
  }
  return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

inline std::uint32_t DecodeGroup(const unsigned char* in) {
  return kDecode.at[0][in[0]] | kDecode.at[1][in[1]] | kDecode.at[2][in[2]] |
         kDecode.at[3][in[3]];
}

// Writes the three bytes of a group; on little-endian machines as one four-byte store, so `out`
// needs one byte to spare.
inline void PutGroup(std::uint32_t word, char* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    out[0] = static_cast<char>(word);
    out[1] = static_cast<char>(word >> 8);
    out[2] = static_cast<char>(word >> 16);
  }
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
  if (text.size() % 4 != 0) throw CipherError("Base64 text length is not a multiple of 4");
  if (text.empty()) {
    out.clear();
    return;
  }
  // At most two "=" and only at the end: they stand for zero bits ("A") in the last group,
  // anywhere else they are outside the alphabet.
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  unsigned char last[4];
  std::memcpy(last, text.data() + text.size() - 4, 4);
  for (std::size_t i = 4 - padding; i < 4; ++i) last[i] = 'A';

  const std::size_t groups = text.size() / 4;
  out.resize(groups * 3 + 1);  // a reused buffer of the same size is not filled again
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* dst = out.data();
  std::uint32_t seen = 0;
  std::size_t g = 0;
  for (; g + 2 < groups; g += 2) {
    const std::uint32_t first = DecodeGroup(in + 4 * g);
    const std::uint32_t second = DecodeGroup(in + 4 * g + 4);
    seen |= first | second;
    PutGroup(first, dst + 3 * g);
    PutGroup(second, dst + 3 * g + 3);
  }
  for (; g + 1 < groups; ++g) {
    const std::uint32_t word = DecodeGroup(in + 4 * g);
    seen |= word;
    PutGroup(word, dst + 3 * g);
  }
  const std::uint32_t word = DecodeGroup(last);
  seen |= word;
  PutGroup(word, dst + 3 * g);
  if (seen & kOutside) {
    out.clear();
    throw CipherError("Base64 text holds a character outside the Base64 alphabet");
  }
  out.resize(groups * 3 - padding);
}

std::string Base64::Decode(std::string_view text) {
  std::string out;
  DecodeInto(text, out);
  return out;
}

}  // namespace kp
