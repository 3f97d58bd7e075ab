#pragma once
// The proof key of one authorisation request: a random verifier the app keeps to itself and its
// S256 challenge (BASE64URL(SHA-256(verifier)), no padding) that goes out with the request, so a
// code caught on the way back is worth nothing without the verifier. Plain values.

#include <cstddef>
#include <string>
#include <string_view>

namespace kp {

struct PkcePair {
  std::string verifier;   // 43 characters of [A-Za-z0-9-_] (256 random bits)
  std::string challenge;  // S256 of the verifier

  // Throws std::runtime_error when the system gives no random bytes.
  static PkcePair Make();
  static std::string ChallengeOf(std::string_view verifier);
};

// `bytes` random bytes as unpadded base64url text: the state of a request, a verifier.
std::string RandomUrlText(std::size_t bytes);
// Unpadded base64url of raw bytes.
std::string Base64Url(std::string_view bytes);

}  // namespace kp
