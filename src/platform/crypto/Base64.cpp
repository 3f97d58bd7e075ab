#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Eight groups at a time with AVX2, where the machine has it: the same checks and the same bits
// as the tables, after the vector method of Mula and Lemire. Each block stores 32 bytes of which
// 24 are the text's, so `out` needs 8 bytes to spare; the last group is always left to the
// caller, which handles the padding. Returns the number of groups done.
[[gnu::target("avx2")]] std::size_t DecodeBlocksAvx2(const unsigned char* in, std::size_t groups,
                                                      char* out, bool& outside) {
  const __m256i lutLo = _mm256_setr_epi8(
      0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B,
      0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B,
      0x1B, 0x1A);
  const __m256i lutHi = _mm256_setr_epi8(
      0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
      0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
      0x10, 0x10);
  const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0,
                                           0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2F);
  const __m256i bytesOfGroups = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1,
                                                 -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12,
                                                 -1, -1, -1, -1);
  const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  __m256i bad = _mm256_setzero_si256();
  std::size_t g = 0;
  for (; g + 8 < groups; g += 8) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * g));
    const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), slash);
    const __m256i loNibbles = _mm256_and_si256(text, slash);
    bad = _mm256_or_si256(bad, _mm256_and_si256(_mm256_shuffle_epi8(lutLo, loNibbles),
                                                _mm256_shuffle_epi8(lutHi, hiNibbles)));
    const __m256i roll = _mm256_shuffle_epi8(
        lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), hiNibbles));
    const __m256i sixBits = _mm256_add_epi8(text, roll);
    const __m256i pairs = _mm256_maddubs_epi16(sixBits, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, bytesOfGroups), joinLanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * g), bytes);
  }
  outside = !_mm256_testz_si256(bad, bad);
  return g;
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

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
  out.resize(groups * 3 + 8);  // a reused buffer of the same size is not filled again
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* dst = out.data();
  std::uint32_t seen = 0;
  std::size_t g = 0;
#if defined(__x86_64__)
  if (HasAvx2()) {
    bool outside = false;
    g = DecodeBlocksAvx2(in, groups, dst, outside);
    if (outside) seen = kOutside;
  }
#endif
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
  // The bits the padding drops are zero in the one Base64 text of these bytes; set, the text
  // was damaged and would decode to what it never said.
  const std::uint32_t dropped = padding == 2 ? 0xFFFF00u : (padding == 1 ? 0xFF0000u : 0u);
  if (word & dropped) {
    out.clear();
    throw CipherError("Base64 text has bits set beyond its last byte");
  }
  out.resize(groups * 3 - padding);
}

std::string Base64::Decode(std::string_view text) {
  std::string out;
  DecodeInto(text, out);
  return out;
}

}  // namespace kp
