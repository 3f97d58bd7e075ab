/*
 * Makes the verifier and challenge of a sign-in request from OpenSSL's random bytes and SHA-256.
 * Both values end in Base64Url, which rewrites standard Base64 for use in addresses.
 */
#include "platform/crypto/PkcePair.h"

#include "platform/crypto/Base64.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace kp {

// The URL alphabet of RFC 4648, without padding.
std::string Base64Url(std::string_view bytes) {
  std::string text = Base64::Encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

std::string RandomUrlText(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
    throw std::runtime_error("no random bytes for a sign-in request");
  return Base64Url(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// Hashes the verifier's characters, not the random bytes behind them, and encodes the raw 32-byte
// digest rather than its hex form.
std::string PkcePair::ChallengeOf(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

PkcePair PkcePair::Make() {
  PkcePair pair;
  // 32 bytes give 44 Base64 characters, the last of them "=", so 43 remain.
  pair.verifier = RandomUrlText(32);
  pair.challenge = ChallengeOf(pair.verifier);
  return pair;
}

}  // namespace kp
