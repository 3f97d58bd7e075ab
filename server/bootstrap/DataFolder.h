#pragma once
// The server's data folder. On first run it is filled with what the server needs and nothing
// secret is compiled in: a self-signed TLS certificate for localhost and 127.0.0.1, a random
// payload cipher key (32 ASCII characters) and IV (16), a random receipt signing key, the SQLite
// database and the picture folder. Later runs reuse every file; a file named in the
// configuration replaces the generated one. Secret files are written owner-only (0600).
//
// Layout:
//   tls/cert.pem  tls/key.pem     cipher/key.txt  cipher/iv.txt  cipher/receipt.key
//   accounts.sqlite               velden-images/ (pictures)  velden-images/Android/ (bundles)
//
// Receipt key: the HMAC-SHA256 key of store receipts, as 64 hexadecimal characters. A client's
// store stand-in that should buy from this server is given the same file (see ReceiptVerifier).

#include <filesystem>
#include <string>

#include "server/bootstrap/ServerConfig.h"

namespace kp::server {

struct ServerFiles {
  std::filesystem::path certFile;
  std::filesystem::path certKeyFile;
  std::filesystem::path databaseFile;
  std::filesystem::path imagesFolder;
  std::string cipherKey;   // 32 ASCII characters
  std::string cipherIv;    // 16 ASCII characters
  std::string receiptKey;  // raw key bytes
};

class DataFolder {
 public:
  // Makes what is missing; throws when a configured file cannot be read or is malformed.
  static ServerFiles Prepare(const std::filesystem::path& folder, const ServerConfig& config);
  // Where the accounts live: the configured file, else the folder's.
  static std::filesystem::path DatabaseFile(const std::filesystem::path& folder,
                                            const ServerConfig& config);

  static std::string RandomAscii(std::size_t length);
  static std::string ReadFile(const std::filesystem::path& file);
  static void WriteFile(const std::filesystem::path& file, std::string_view bytes, bool secret);
};

}  // namespace kp::server
