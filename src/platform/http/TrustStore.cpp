/*
 * Builds one OpenSSL certificate store in two stages: the configured file in the constructor, the
 * system's authorities at the first Get. Failure in the first stage throws, while in the second it
 * is only logged.
 */
#include "platform/http/TrustStore.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace kp {

namespace {

// The caller owns the certificates returned. An empty path gives none, but a named file must yield
// at least one.
std::vector<X509*> ReadCaFile(const std::string& path) {
  std::vector<X509*> certificates;
  if (path.empty()) return certificates;
  BIO* file = BIO_new_file(path.c_str(), "r");
  if (!file) throw std::runtime_error("the CA file " + path + " cannot be read");
  while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr))
    certificates.push_back(certificate);
  BIO_free(file);
  if (certificates.empty())
    throw std::runtime_error("the CA file " + path + " holds no PEM certificate");
  return certificates;
}

}  // namespace

TrustStore::TrustStore(const std::string& caFile, std::string systemFile, std::string systemFolder)
    : store_(X509_STORE_new()),
      systemFile_(std::move(systemFile)),
      systemFolder_(std::move(systemFolder)) {
  if (!store_) throw std::runtime_error("no memory for the trusted authorities");
  try {
    for (X509* certificate : ReadCaFile(caFile)) {
      X509_STORE_add_cert(store_, certificate);
      // The store took its own reference, so the reader's is given back.
      X509_free(certificate);
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the store is freed by hand.
    X509_STORE_free(store_);
    throw;
  }
}

TrustStore::~TrustStore() { X509_STORE_free(store_); }

X509_STORE* TrustStore::Get() {
  if (!systemRead_) AddSystem();
  return store_;
}

// Without its authorities the system's servers fail verification, each with its reason; the
// configured ones are still trusted.
void TrustStore::AddSystem() {
  // Set before reading, so a failed read is not repeated for every connection.
  systemRead_ = true;
  if (!systemFile_.empty() && X509_STORE_load_file(store_, systemFile_.c_str()) != 1)
    spdlog::warn("the system's authorities in {} cannot be read", systemFile_);
  if (!systemFolder_.empty() && X509_STORE_load_path(store_, systemFolder_.c_str()) != 1)
    spdlog::warn("the system's authorities in {} cannot be looked up", systemFolder_);
}

}  // namespace kp
