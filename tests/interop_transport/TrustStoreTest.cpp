/*
 * Checks which certificates a TrustStore accepts, without opening a connection. Each case builds a
 * store from up to three sources, and Verifies hands that store to OpenSSL's own chain check, once
 * with the server's certificate and once with the impostor's.
 */
#include "platform/http/TrustStore.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interop_transport/TestCertificates.h"

namespace kp {
namespace {

using testing::TestCertificates;

// The caller owns the result and frees it with X509_free. Null when the file cannot be opened or
// holds no readable PEM certificate.
X509* ReadCertificate(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return nullptr;
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  return certificate;
}

// No intermediate certificates are passed, so the issuer has to be found in the store itself. Both
// free functions accept null, so a failed step needs no separate path.
bool Verifies(TrustStore& trust, const std::string& certificateFile) {
  X509* certificate = ReadCertificate(certificateFile);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  const bool ok = certificate && context &&
                  X509_STORE_CTX_init(context, trust.Get(), certificate, nullptr) == 1 &&
                  X509_verify_cert(context) == 1;
  X509_STORE_CTX_free(context);
  X509_free(certificate);
  return ok;
}

// The authority may come from the configured file, the system's bundle or the system's hashed
// folder; a server signed by another is refused whichever holds it.
TEST(TrustStore, TrustsTheConfiguredAndTheSystemsAuthoritiesAndNoOther) {
  TestCertificates certificates;
  // Lies inside the certificates' folder and is removed together with it.
  const auto folder = std::filesystem::path(certificates.CaFile()).parent_path() / "system";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(certificates.CaFile(), folder / "trusted.crt");
  // OpenSSL finds authorities in a folder by file names made from the subject's hash; rehash
  // creates those links, and without them the copied file would not be found.
  ASSERT_EQ(std::system(("openssl rehash " + folder.string() + " >/dev/null 2>&1").c_str()), 0);
  struct Case {
    const char* where;
    std::string caFile, systemFile, systemFolder;
    bool trusted;
  } cases[] = {
      {"configured file", certificates.CaFile(), "", "", true},
      {"system bundle", "", certificates.CaFile(), "", true},
      {"system folder", "", "", folder.string(), true},
      {"nowhere", "", "", "", false},
      {"a system bundle that is missing", "", "/nonexistent/bundle.crt", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // A new store for each case, so no authority carries over from the one before.
    TrustStore trust(c.caFile, c.systemFile, c.systemFolder);
    EXPECT_EQ(Verifies(trust, certificates.ServerCert()), c.trusted);
    EXPECT_FALSE(Verifies(trust, certificates.ImpostorCert()));
  }
}

}  // namespace
}  // namespace kp
