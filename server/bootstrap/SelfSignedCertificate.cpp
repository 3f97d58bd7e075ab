/*
 * Generates a key, fills in a certificate that names itself as issuer, signs it with that key and
 * returns both as PEM text. Each OpenSSL object sits in an Owned pointer, so a failed Require
 * frees whatever was made before it throws.
 */
#include "server/bootstrap/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace kp::server {

namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void Require(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + step + " failed");
}

void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject, as it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  Require(ext != nullptr, "extension");
  // Adds a copy, so ext still frees its own object.
  Require(X509_add_ext(cert, ext.get(), -1) == 1, "add extension");
}

std::string ToPem(auto write) {
  Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
  Require(bio && write(bio.get()), "PEM");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  return std::string(data, static_cast<size_t>(size));
}

}  // namespace

PemPair MakeSelfSignedCertificate() {
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "key generation");

  Owned<X509, X509_free> cert(X509_new());
  Require(cert != nullptr, "X509_new");
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  Require(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clears the top bit so that the encoded integer stays positive within 16 bytes: 0x9c becomes
  // 0x1c.
  serial[0] &= 0x7f;
  Owned<BIGNUM, BN_free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  Require(bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())), "serial");
  // Starts an hour back, so a client whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);

  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  // Hashes the certificate's public key, which must therefore be set already.
  AddExtension(cert.get(), NID_subject_key_identifier, "hash");
  // Clients match the host against these names rather than the CN.
  AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  // Comes last because the signature covers every field above; success returns the signature's
  // size, hence the test for more than 0.
  Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  PemPair pem;
  pem.certificate = ToPem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()) == 1; });
  pem.privateKey = ToPem([&](BIO* b) {
    return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  return pem;
}

}  // namespace kp::server
