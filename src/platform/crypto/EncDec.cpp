/*
 * Turns text into Base64 of AES-CBC cipher text and back, with OpenSSL doing the block work. Both
 * directions meet in RunMessage: encryption then passes its bytes to Base64, while decryption
 * first decodes the Base64 and checks for whole blocks, and afterwards drops a byte-order mark. An
 * EncDec instance borrows keyed contexts from a per-thread cache under its serial, whereas the
 * static calls key a fresh context for one message. A context changes with every message, which is
 * why each thread has its own.
 */
#include "platform/crypto/EncDec.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <climits>
#include <memory>

#include "platform/crypto/Base64.h"

namespace kp {
namespace {

constexpr std::size_t kBlock = 16;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

struct CipherFree {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};

// Joins the step with the oldest error in OpenSSL's queue for this thread, if there is one.
// Clearing the rest keeps a later failure from reporting a leftover of this one.
std::string OpenSslReason(const char* step) {
  std::string reason = step;
  if (unsigned long code = ERR_get_error(); code != 0) {
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    reason += ": ";
    reason += text.data();
  }
  ERR_clear_error();
  return reason;
}

// Fetched once: an explicit fetch spares every message the provider lookup.
const EVP_CIPHER* CbcCipher(std::size_t keySize) {
  // A failed fetch leaves a null entry, which throws only when that key size is asked for.
  static const std::array<std::unique_ptr<EVP_CIPHER, CipherFree>, 3> ciphers = {
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr)),
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr)),
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr))};
  if (keySize != 16 && keySize != 24 && keySize != 32) {
    throw CipherConfigError("AES key of " + std::to_string(keySize) + " bytes");
  }
  // Sizes 16, 24 and 32 select entries 0, 1 and 2: (24 - 16) / 8 = 1.
  const EVP_CIPHER* cipher = ciphers[(keySize - 16) / 8].get();
  if (cipher == nullptr) throw CipherConfigError(OpenSslReason("AES-CBC is not available"));
  return cipher;
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

void CheckKeyAndIv(std::string_view key, std::string_view iv) {
  if (key.empty() || iv.empty()) throw ArgumentError("Key", "must not be empty");
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
    throw ArgumentError("Key", "must be 16, 24 or 32 bytes");
  }
  if (iv.size() != kBlock) throw ArgumentError("IV", "must be 16 bytes");
}

CtxPtr KeyedContext(std::string_view key, std::string_view iv, bool encrypt) {
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), CbcCipher(key.size()), Bytes(key), Bytes(iv),
                                 encrypt ? 1 : 0, nullptr) != 1) {
    throw CipherConfigError(OpenSslReason("cannot set up the AES key"));
  }
  return ctx;
}

// Runs one whole message through a keyed context, starting again from `iv`; the key schedule
// stays as it was set up.
void RunMessage(EVP_CIPHER_CTX* ctx, std::string_view iv, bool encrypt, std::string_view in,
                std::string& out, std::size_t spare) {
  // OpenSSL takes lengths as int; the margin keeps the padded size in range too.
  if (in.size() > static_cast<std::size_t>(INT_MAX - 2 * kBlock)) {
    throw CipherError("text too long for the cipher");
  }
  // The null cipher and key keep those already in the context. Loading the IV discards the
  // chaining state of the previous message, even one that failed halfway.
  if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, Bytes(iv), encrypt ? 1 : 0, nullptr) != 1) {
    throw CipherError(OpenSslReason("cannot reset the cipher"));
  }
  // Padding can add up to one block: 20 bytes of text get a 36-byte buffer, Update writes 16 and
  // Final 16, and the result is cut to 32. `spare` is reserved up front so that it remains as
  // capacity behind the result.
  out.reserve(in.size() + kBlock + spare);
  out.resize(in.size() + kBlock);
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx, dst, &written, Bytes(in), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx, dst + written, &last) != 1) {
    // Decryption finds bad padding only in Final, after Update may have written text, so the
    // partial result is dropped.
    out.clear();
    throw CipherError(OpenSslReason(encrypt ? "encryption failed" : "bad padding"));
  }
  out.resize(static_cast<std::size_t>(written + last));
}

// PKCS#7 adds 1 to 16 bytes, so even the shortest text fills a block; zero bytes are therefore as
// wrong as 17.
void CheckWholeBlocks(std::string_view bytes) {
  if (bytes.empty() || bytes.size() % kBlock != 0) {
    throw CipherError("cipher text is not a whole number of 16-byte blocks");
  }
}

void DropBom(std::string& text) {
  if (std::string_view(text).substr(0, kBom.size()) == kBom) text.erase(0, kBom.size());
}

// Each thread keeps the keyed contexts of the few EncDec instances it uses, found by serial.
struct KeyedPair {
  // 0 marks a free slot; NextSerial starts at 1, so no instance matches it.
  std::uint64_t serial = 0;
  CtxPtr enc;
  CtxPtr dec;
};
constexpr std::size_t kCachedKeys = 4;

// On a miss the slots are re-keyed in turn, so a fifth instance on a thread displaces the one
// cached first. The reference holds only until a later call on the same thread takes over its
// slot.
KeyedPair& ThreadContexts(std::uint64_t serial, std::string_view key, std::string_view iv) {
  thread_local std::array<KeyedPair, kCachedKeys> cache;
  thread_local std::size_t nextVictim = 0;
  for (KeyedPair& pair : cache) {
    if (pair.serial == serial) return pair;
  }
  KeyedPair& pair = cache[nextVictim];
  nextVictim = (nextVictim + 1) % kCachedKeys;
  // Unclaimed while its contexts are replaced: if keying throws, no later lookup finds a
  // half-built pair under the old serial.
  pair.serial = 0;
  pair.enc = KeyedContext(key, iv, true);
  pair.dec = KeyedContext(key, iv, false);
  pair.serial = serial;
  return pair;
}

// A new instance gets a new number, so it cannot pick up contexts that a destroyed one left in
// some thread's cache, as could happen with addresses.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

EncDec::EncDec(std::string_view encKey, std::string_view encIv)
    : key_(encKey), iv_(encIv), serial_(NextSerial()) {
  if (key_.size() != kKeySize) {
    throw CipherConfigError("ENCKEY must be exactly 32 bytes, got " + std::to_string(key_.size()));
  }
  if (iv_.size() != kIvSize) {
    throw CipherConfigError("ENCIV must be exactly 16 bytes, got " + std::to_string(iv_.size()));
  }
  // Fails now rather than on the first message if the library cannot key this cipher.
  ThreadContexts(serial_, key_, iv_);
}

std::string EncDec::Encrypt(std::string_view plainText) const {
  if (plainText.empty()) throw ArgumentError("plainText", "must not be empty");
  std::string cipher;
  RunMessage(ThreadContexts(serial_, key_, iv_).enc.get(), iv_, true, plainText, cipher, 0);
  return Base64::Encode(cipher);
}

std::string EncDec::Decrypt(std::string_view cipherText) const {
  std::string text;
  DecryptInto(cipherText, text);
  return text;
}

void EncDec::DecryptInto(std::string_view cipherText, std::string& text) const {
  // Emptied before the first check, so a throw from any step leaves it empty. `cipherText` must
  // therefore not be a view of `text`.
  text.clear();
  if (cipherText.empty()) throw ArgumentError("cipherText", "must not be empty");
  thread_local std::string bytes;
  Base64::DecodeInto(cipherText, bytes);
  CheckWholeBlocks(bytes);
  RunMessage(ThreadContexts(serial_, key_, iv_).dec.get(), iv_, false, bytes, text,
             kSpareCapacity);
  DropBom(text);
}

std::string EncDec::AESEncrypt(std::string_view plainText, std::string_view Key,
                               std::string_view IV) {
  if (plainText.empty()) throw ArgumentError("plainText", "must not be empty");
  CheckKeyAndIv(Key, IV);
  std::string cipher;
  // The temporary context lives to the end of this statement, so the raw pointer is valid
  // throughout RunMessage.
  RunMessage(KeyedContext(Key, IV, true).get(), IV, true, plainText, cipher, 0);
  return Base64::Encode(cipher);
}

std::string EncDec::AESDecrypt(std::string_view cipherText, std::string_view Key,
                               std::string_view IV) {
  if (cipherText.empty()) throw ArgumentError("cipherText", "must not be empty");
  const std::string bytes = Base64::Decode(cipherText);
  CheckKeyAndIv(Key, IV);
  CheckWholeBlocks(bytes);
  std::string text;
  RunMessage(KeyedContext(Key, IV, false).get(), IV, false, bytes, text, kSpareCapacity);
  DropBom(text);
  return text;
}

}  // namespace kp
