/*
 * Signs store receipts and verifies them with an HMAC-SHA256 over six of their fields. Sign and
 * Verify build text and digest through the same two helpers, so both sides agree.
 */
#include "server/rest/ReceiptVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kp::server {

namespace {

// The order and the line breaks are part of the signature: changing either voids receipts already
// signed.
std::string SignedText(const StoreData& r) {
  const auto& p = r.Payload;
  return r.Store + "\n" + r.TransactionID + "\n" + p.orderId + "\n" + p.productId + "\n" +
         p.purchaseTime + "\n" + p.purchaseToken;
}

std::string Hmac(std::string_view key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &size))
    throw std::runtime_error("HMAC failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    // High half first: 0x4f gives "4f", and 32 bytes give 64 characters.
    hex += kHex[mac[i] >> 4];
    hex += kHex[mac[i] & 15];
  }
  return hex;
}

}  // namespace

std::string ReceiptVerifier::Signature(const StoreData& receipt) const {
  return Hmac(key_, SignedText(receipt));
}

std::string ReceiptVerifier::Sign(StoreData receipt, std::string_view key) {
  // SignedText leaves the signature out, so an earlier value there has no effect.
  receipt.Payload.signature = Hmac(key, SignedText(receipt));
  return WriteRecord(receipt);
}

std::optional<StoreData> ReceiptVerifier::Verify(std::string_view receiptText) const {
  StoreData receipt;
  try {
    receipt = ReadRecord<StoreData>(receiptText);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (receipt.TransactionID.empty() || receipt.Payload.productId.empty()) return std::nullopt;
  auto expected = Signature(receipt);
  const auto& given = receipt.Payload.signature;
  // Lengths first, since CRYPTO_memcmp reads expected.size() bytes of both.
  if (given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  return receipt;
}

}  // namespace kp::server
