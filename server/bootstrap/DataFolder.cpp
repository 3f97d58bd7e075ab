/*
 * Fills the data folder on a first run and loads its secrets on each run. Prepare is the way in:
 * it settles the paths, starts four tasks side by side and gathers their results in ServerFiles. A
 * generated cipher or receipt file is read back through the same checks as a configured one, and a
 * configured file is never written. WriteFile does the writing here and for AssetMaker's pictures.
 */
#include "server/bootstrap/DataFolder.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include "server/bootstrap/AssetMaker.h"
#include "server/bootstrap/SelfSignedCertificate.h"

namespace kp::server {

namespace fs = std::filesystem;

std::string DataFolder::RandomAscii(std::size_t length) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";  // 62 letters
  std::string out;
  while (out.size() < length) {
    unsigned char byte;
    if (RAND_bytes(&byte, 1) != 1) throw std::runtime_error("no random bytes");
    // Bytes 248 to 255 would map to A to H and give those letters five chances instead of four, so
    // they are drawn again.
    if (byte < 248) out.push_back(kAlphabet[byte % kAlphabet.size()]);  // 248 = 4 × 62: no bias
  }
  return out;
}

std::string DataFolder::ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A failed open throws, while an empty file gives an empty string, which the callers' length
  // checks refuse.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DataFolder::WriteFile(const fs::path& file, std::string_view bytes, bool secret) {
  fs::create_directories(file.parent_path());
  auto temp = file;
  // The temporary file sits beside the target, so the rename stays on one file system and replaces
  // the target in one step.
  temp += ".part";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, secret ? 0600 : 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + temp.string());
  // A short write counts as a failure; the target then keeps its old contents.
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // fsync stands first so that it runs even after a failed write. It must come before the rename,
  // so that the final name does not appear ahead of its data.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + temp.string());
  fs::rename(temp, file);  // a crash mid-write never leaves half a key behind
}

namespace {

std::string Trimmed(std::string text) {
  // Lets a file end with a newline, as the generated ones do. Leading blanks stay and fail the
  // later checks.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

bool Printable(const std::string& text) {
  // Accepts visible ASCII only, so a space inside a key is refused too.
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// A cipher setting: the configured file, else the data folder's, made on first run.
std::string CipherText(const fs::path& generated, const std::string& configured, size_t length) {
  fs::path file = configured.empty() ? generated : fs::path(configured);
  // Only the folder's own file is made here; a configured file that is missing makes ReadFile
  // throw.
  if (configured.empty() && !fs::exists(file)) DataFolder::WriteFile(file, DataFolder::RandomAscii(length) + "\n", true);
  auto text = Trimmed(DataFolder::ReadFile(file));
  if (text.size() != length || !Printable(text))
    throw std::runtime_error(file.string() + ": expected " + std::to_string(length) +
                             " ASCII characters");
  return text;
}

std::string ReceiptKey(const fs::path& generated, const std::string& configured) {
  fs::path file = configured.empty() ? generated : fs::path(configured);
  if (configured.empty() && !fs::exists(file)) {
    // 32 random bytes become 64 characters, high half first: 0xA7 is written as "a7".
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random bytes");
    std::string hex;
    for (unsigned char b : raw) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    DataFolder::WriteFile(file, hex + "\n", true);
  }
  auto hex = Trimmed(DataFolder::ReadFile(file));
  // At least 16 key bytes, two characters each, so a configured key may differ in length from a
  // generated one.
  if (hex.size() < 32 || hex.size() % 2 != 0)
    throw std::runtime_error(file.string() + ": expected at least 32 hexadecimal characters");
  std::string key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [&](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      throw std::runtime_error(file.string() + ": not hexadecimal");
    };
    // Reverses the writing above: "a7" gives 10 * 16 + 7 = 167.
    key.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return key;
}

}  // namespace

fs::path DataFolder::DatabaseFile(const fs::path& folder, const ServerConfig& config) {
  return config.databaseFile.empty() ? folder / "accounts.sqlite" : fs::path(config.databaseFile);
}

ServerFiles DataFolder::Prepare(const fs::path& folder, const ServerConfig& config) {
  fs::create_directories(folder);
  ServerFiles files;
  files.certFile = config.certFile.empty() ? folder / "tls" / "cert.pem" : fs::path(config.certFile);
  files.certKeyFile =
      config.certKeyFile.empty() ? folder / "tls" / "key.pem" : fs::path(config.certKeyFile);
  // A certificate works only with its own key, so naming one without the other is refused before
  // any secret is made.
  if (config.certFile.empty() != config.certKeyFile.empty())
    throw std::runtime_error("cert_file and cert_key_file go together");
  // A first run writes each secret and syncs it before going on; the four are made side by side,
  // so that their syncs overlap instead of following one another.
  fs::create_directories(folder / "tls");
  // Made before the tasks start, so they find their folders in place.
  fs::create_directories(folder / "cipher");
  auto certificate = std::async(std::launch::async, [&files, &config] {
    // If either generated file is missing, both are made again, because they must match. On a
    // first run the key is written first, so a stop in between leaves no certificate and the next
    // start repeats both.
    if (!config.certFile.empty() || (fs::exists(files.certFile) && fs::exists(files.certKeyFile)))
      return;
    auto pem = MakeSelfSignedCertificate();
    WriteFile(files.certKeyFile, pem.privateKey, true);
    WriteFile(files.certFile, pem.certificate, false);
  });
  auto cipherKey = std::async(std::launch::async, [&] {
    return CipherText(folder / "cipher" / "key.txt", config.cipherKeyFile, 32);
  });
  auto cipherIv = std::async(std::launch::async, [&] {
    return CipherText(folder / "cipher" / "iv.txt", config.cipherIvFile, 16);
  });
  auto receiptKey = std::async(std::launch::async, [&] {
    return ReceiptKey(folder / "cipher" / "receipt.key", config.receiptKeyFile);
  });
  // get() waits and rethrows a task's exception. The tasks hold references to locals and
  // parameters; if one get() throws, the other futures still wait for their tasks on destruction,
  // before files goes away.
  certificate.get();
  files.cipherKey = cipherKey.get();
  files.cipherIv = cipherIv.get();
  files.receiptKey = receiptKey.get();
  files.databaseFile = DatabaseFile(folder, config);
  files.imagesFolder = folder / "velden-images";
  // Prepares the folders alone; the pictures follow on request through AssetMaker::MakeMissing.
  AssetMaker::PreparePictureFolder(files.imagesFolder);
  return files;
}

}  // namespace kp::server
