/*
 * Fills a new temporary folder with keys and certificates by running openssl through the shell,
 * and hands out their paths. The constructor does all the work, so the accessors merely join names
 * to the folder. The paths are good as long as the object lives, since its destructor deletes the
 * folder.
 */
#pragma once
// Certificates made with the openssl command for one test run: a CA and a server certificate it
// signed for "localhost" and 127.0.0.1, plus a second, unrelated CA with a server certificate of
// its own (the one a client must refuse).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kp::testing {

class TestCertificates {
 public:
  TestCertificates() {
    char pattern[] = "/tmp/kp-certs-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable array. Each object gets a
    // folder of its own.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    // An authority has to exist before MakeServer can sign with its key.
    MakeAuthority("trusted");
    MakeServer("trusted", "server");
    MakeAuthority("stranger");
    MakeServer("stranger", "impostor");
  }
  ~TestCertificates() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string CaFile() const { return Path("trusted.crt"); }
  std::string ServerKey() const { return Path("server.key"); }
  std::string ServerCert() const { return Path("server.crt"); }
  std::string ImpostorKey() const { return Path("impostor.key"); }
  std::string ImpostorCert() const { return Path("impostor.crt"); }

 private:
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  void Run(const std::string& command) const {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
      throw std::runtime_error("openssl failed: " + command);
    }
  }

  // CA:TRUE and keyCertSign are what lets a verifier accept the certificate as an issuer. The key
  // is left unencrypted by -nodes, so no command stops to ask for a passphrase.
  void MakeAuthority(const std::string& name) const {
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj '/CN=" + name + " test authority' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + Path(name + ".key") +
        " -out " + Path(name + ".crt"));
  }

  void MakeServer(const std::string& authority, const std::string& name) const {
    Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost"
        " -keyout " + Path(name + ".key") + " -out " + Path(name + ".csr"));
    Run("printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > " +
        Path(name + ".ext"));
    // Signs the request made above with the authority's key; -CAcreateserial makes the serial
    // number file if there is none yet.
    Run("openssl x509 -req -days 2 -in " + Path(name + ".csr") + " -CA " +
        Path(authority + ".crt") + " -CAkey " + Path(authority + ".key") +
        " -CAcreateserial -extfile " + Path(name + ".ext") + " -out " + Path(name + ".crt"));
  }

  std::filesystem::path folder;
};

}  // namespace kp::testing
