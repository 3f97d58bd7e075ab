#pragma once
// Makes the TLS identity of a local server: a P-256 key and a self-signed certificate for
// "localhost" and 127.0.0.1, valid for ten years. A client trusts exactly this certificate by
// naming it as its CA file.

#include <string>

namespace kp::server {

struct PemPair {
  std::string certificate;
  std::string privateKey;
};

PemPair MakeSelfSignedCertificate();

}  // namespace kp::server
