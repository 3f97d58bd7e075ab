// One table push, from its Base64 "data" text to a TableResponseData, next to its floor: the
// same Base64 decode, AES decryption and simdjson parse done with bare library calls into
// reused buffers, with nothing mapped. PushRealPath is what the table connection does with each
// push: from the received event text {"data":"..."} to the TableEvent the handlers get (the
// record and its tree). The goal is the real path within 1.2x of PushFloor.
// PushDecryptAndParse sits between the two: our EncDec (strict Base64, fresh text) and the parse,
// without the mapping, so the run shows what the cipher and the record mapping each add.
// Our Base64 decoder outruns the library's, so the floor with it (PushFloorOwnBase64) is lower
// still: the push against that one says what the mapping costs beyond the least work possible.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "net/PushReader.h"
#include "wire/TableResponseData.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/EncDec.h"

namespace {

const std::string kKey = "0123456789abcdefghijKLMNOPQRSTUV";
const std::string kIv = "fedcba9876543210";

std::string FixtureCipherText() {
  std::ifstream in(std::string(KP_FIXTURES_DIR) + "/new_players_connected.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().empty()) throw std::runtime_error("fixture new_players_connected.json missing");
  return kp::EncDec(kKey, kIv).Encrypt(text.str());
}

const std::string& CipherText() {
  static const std::string cipherText = FixtureCipherText();
  return cipherText;
}

void PushFloor(benchmark::State& state) {
  const std::string& data = CipherText();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto* key = reinterpret_cast<const unsigned char*>(kKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(kIv.data());
  EVP_DecryptInit_ex2(ctx, cipher, key, iv, nullptr);
  std::string bytes(data.size(), '\0');
  std::string plain(data.size() + 16 + simdjson::SIMDJSON_PADDING, '\0');
  simdjson::dom::parser parser;
  for (auto _ : state) {
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
    n -= data.end()[-1] == '=' ? (data.end()[-2] == '=' ? 2 : 1) : 0;
    int written = 0, last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    EVP_DecryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
    EVP_DecryptUpdate(ctx, out, &written, reinterpret_cast<unsigned char*>(bytes.data()), n);
    if (EVP_DecryptFinal_ex(ctx, out + written, &last) != 1) state.SkipWithError("decrypt");
    simdjson::dom::element root;
    if (parser.parse(plain.data(), static_cast<std::size_t>(written + last), false).get(root)) {
      state.SkipWithError("parse");
    }
    benchmark::DoNotOptimize(root);
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(PushFloor);

void PushFloorOwnBase64(benchmark::State& state) {
  const std::string& data = CipherText();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto* key = reinterpret_cast<const unsigned char*>(kKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(kIv.data());
  EVP_DecryptInit_ex2(ctx, cipher, key, iv, nullptr);
  std::string bytes;
  std::string plain(data.size() + 16 + simdjson::SIMDJSON_PADDING, '\0');
  simdjson::dom::parser parser;
  for (auto _ : state) {
    kp::Base64::DecodeInto(data, bytes);
    int written = 0, last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    EVP_DecryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
    EVP_DecryptUpdate(ctx, out, &written, reinterpret_cast<unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
    if (EVP_DecryptFinal_ex(ctx, out + written, &last) != 1) state.SkipWithError("decrypt");
    simdjson::dom::element root;
    if (parser.parse(plain.data(), static_cast<std::size_t>(written + last), false).get(root)) {
      state.SkipWithError("parse");
    }
    benchmark::DoNotOptimize(root);
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(PushFloorOwnBase64);

void PushDecryptAndParse(benchmark::State& state) {
  const std::string& data = CipherText();
  const kp::EncDec security(kKey, kIv);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    const std::string text = security.Decrypt(data);
    simdjson::dom::element root;
    if (parser.parse(text).get(root)) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(PushDecryptAndParse);

void PushToTableResponseData(benchmark::State& state) {
  const std::string& data = CipherText();
  const kp::EncDec security(kKey, kIv);
  for (auto _ : state) {
    kp::TableResponseData push = kp::TableResponseData::CreateFromJSON(security.Decrypt(data));
    if (push.response.size() != 5) state.SkipWithError("mapping");
    benchmark::DoNotOptimize(push);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(PushToTableResponseData);

void PushRealPath(benchmark::State& state) {
  const std::string eventText = "{\"data\":\"" + CipherText() + "\"}";
  const kp::EncDec security(kKey, kIv);
  kp::PushReader reader;
  for (auto _ : state) {
    kp::TableEvent event = reader.Read(eventText, security);
    if (event.EntryCount() != 5) state.SkipWithError("mapping");
    benchmark::DoNotOptimize(event);
    reader.Recycle(std::move(event));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventText.size()));
}
BENCHMARK(PushRealPath);

// The mapping alone, from a tree parsed once: what the record reading adds to the floor.
void PushMappingOnly(benchmark::State& state) {
  const std::string text = kp::EncDec(kKey, kIv).Decrypt(CipherText());
  const kp::JsonDocument tree = kp::JsonDocument::Parse(text);
  for (auto _ : state) {
    kp::TableResponseData push = kp::ReadRecord<kp::TableResponseData>(tree.Root());
    if (push.response.size() != 5) state.SkipWithError("mapping");
    benchmark::DoNotOptimize(push);
  }
}
BENCHMARK(PushMappingOnly);

}  // namespace

BENCHMARK_MAIN();
