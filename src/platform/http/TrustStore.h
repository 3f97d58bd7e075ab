#pragma once

#include <openssl/types.h>

#include <string>

namespace kp {

// The authorities every HTTPS connection of the client verifies against: the system's (the
// bundle file and the hashed folder libcurl was built to look in) and the configured CA file's.
// Reading the system's bundle costs some 12 ms of CPU (OpenSSL decodes each of its 140-odd
// certificates), and libcurl reads it again for every new connection when a folder is named
// too, as the system's libcurl does. The store reads it once, when the first connection needs
// it, and every connection shares the store. One thread uses it (the client's).
class TrustStore {
 public:
  // Reads `caFile` at once, so that a file that cannot be used is a configuration error when the
  // client is made (std::runtime_error), not a failure of some later request; empty: none.
  TrustStore(const std::string& caFile, std::string systemFile, std::string systemFolder);
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // The whole store, the system's part read the first time. Never null.
  X509_STORE* Get();

 private:
  void AddSystem();

  X509_STORE* store_ = nullptr;
  std::string systemFile_;
  std::string systemFolder_;
  bool systemRead_ = false;
};

}  // namespace kp
