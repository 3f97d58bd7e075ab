#pragma once
// The payload cipher shared with the game server: AES-CBC with PKCS#7 padding, the cipher text
// carried as standard Base64. Every table push, every emitted payload and every REST payload goes
// through it.
//
// An EncDec holds the deployment's key (ENCKEY, 32 bytes: AES-256) and IV (ENCIV, 16 bytes), fixed
// for its life; the same IV serves every message, so Encrypt of a given text always yields the same
// Base64 text. The global state owns the client's instance (GameManager.security); the server owns
// its own. All operations are const and safe to call from several threads at once: each thread
// keeps its own cipher contexts, keyed once, so a message only resets the IV.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crypto/CryptoErrors.h"

namespace kp {

class EncDec {
 public:
  static constexpr std::size_t kKeySize = 32;
  static constexpr std::size_t kIvSize = 16;

  // `encKey` and `encIv` are the ASCII texts of the deployment settings. Throws CipherConfigError
  // unless they are exactly 32 and 16 bytes.
  EncDec(std::string_view encKey, std::string_view encIv);

  // Base64 of the cipher text of `plainText` (UTF-8). ArgumentError("plainText") when empty.
  std::string Encrypt(std::string_view plainText) const;

  // The text of a Base64 cipher text, a leading UTF-8 byte-order mark dropped. ArgumentError
  // ("cipherText") when empty; CipherError when it is not strict Base64 or does not decrypt.
  // The result keeps at least kSpareCapacity bytes of capacity beyond its size, so a JSON parser
  // that reads ahead can parse it in place without copying.
  std::string Decrypt(std::string_view cipherText) const;
  // The same into `text`, whose capacity is kept from message to message: no allocation once it
  // has grown to the size of the messages. `text` is emptied when this throws.
  void DecryptInto(std::string_view cipherText, std::string& text) const;

  // The same with a key and IV given per call (key of 16, 24 or 32 bytes, IV of 16). Checks in
  // this order: the text ("plainText" / "cipherText"), for decryption the Base64, then the key
  // and IV (an empty one names "Key", a key of another size "Key", an IV of another size "IV").
  static std::string AESEncrypt(std::string_view plainText, std::string_view Key,
                                std::string_view IV);
  static std::string AESDecrypt(std::string_view cipherText, std::string_view Key,
                                std::string_view IV);

  static constexpr std::size_t kSpareCapacity = 64;

 private:
  std::string key_;
  std::string iv_;
  std::uint64_t serial_;  // names this key and IV in each thread's context cache
};

}  // namespace kp
