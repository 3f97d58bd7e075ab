// Base64 and the payload cipher on any bytes: what is encoded decodes to itself, what decodes
// encodes back to the same text (decoding is strict), what is encrypted decrypts to itself, and
// any text handed to Decrypt is either plain text or a refusal.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/EncDec.h"

using namespace kp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const EncDec cipher("0123456789abcdef0123456789abcdef", "fedcba9876543210");
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  fuzz::Check(Base64::Decode(Base64::Encode(bytes)) == bytes, "Base64 round trip");
  try {
    const std::string decoded = Base64::Decode(bytes);
    fuzz::Check(Base64::Encode(decoded) == bytes, "a Base64 text decodes but is not canonical");
  } catch (const CipherError&) {
  }

  if (!bytes.empty()) {
    const std::string plain = cipher.Decrypt(cipher.Encrypt(bytes));
    const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;  // dropped on the way in, by design
    fuzz::Check(plain == (bom ? bytes.substr(3) : bytes), "encrypt then decrypt");
    try {
      (void)cipher.Decrypt(bytes);
    } catch (const CipherError&) {
    }
  }
  return 0;
}
