#pragma once
// A GameServer on a free loopback port with a fresh data folder and a wall clock the test sets,
// and a small blocking HTTPS client (libcurl) that trusts exactly the server's certificate.
// Every request has a deadline, so a hung server fails the test instead of hanging it.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "wire/StoreData.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/json/Record.h"
#include "server/TempFolder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"

namespace kp::server::test {

struct HttpResult {
  long status = 0;
  std::string body;
  std::string error;
};

inline HttpResult Fetch(const std::string& url, const std::string& caFile,
                        const std::string* postForm = nullptr, bool pathAsIs = false) {
  HttpResult result;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (pathAsIs) curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (postForm) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postForm->c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   +[](char* data, size_t size, size_t n, void* out) {
                     static_cast<std::string*>(out)->append(data, size * n);
                     return size * n;
                   });
  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) result.error = curl_easy_strerror(rc);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  return result;
}

inline std::string Escape(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(); }
  void TearDown() override { server.reset(); }

  virtual void Configure(ServerConfig& c) {
    c.port = 0;
    c.botCount = 0;
    c.threads = 2;
  }

  void StartServer() {
    ServerConfig c;
    Configure(c);
    server = std::make_unique<GameServer>(c, folder.path(), [this] { return now.load(); });
    server->Start();
  }
  void RestartServer() {
    server.reset();
    StartServer();
  }

  std::string Ca() const { return server->Files().certFile.string(); }

  // GET of an endpoint with its request JSON encrypted into "?id=" as the client sends it
  // (Base64 unescaped); the decrypted answer text.
  std::string Call(const std::string& endpoint, const std::string& requestJson = {}) {
    auto url = server->BaseUrl() + "/" + endpoint;
    if (!requestJson.empty()) url += "?id=" + server->Cipher().Encrypt(requestJson);
    return Decrypted(Fetch(url, Ca()));
  }
  std::string Post(const std::string& endpoint, const std::string& form) {
    return Decrypted(Fetch(server->BaseUrl() + "/" + endpoint, Ca(), &form));
  }
  std::string Decrypted(const HttpResult& r) {
    EXPECT_EQ(r.error, "");
    if (!r.error.empty() || r.body.empty()) return {};
    return server->Cipher().Decrypt(r.body);
  }

  std::string Login(const std::string& playerId, const std::string& device = "device-1") {
    return Call("onUserLogin", R"({"playerId":")" + playerId +
                                   R"(","type":")" + device +
                                   R"(","type_facebook":"false","deviceType":"Android",)"
                                   R"("notificationID":"123","name":")" + playerId +
                                   R"(","deviceId":")" + device + R"("})");
  }

  void ExpectConserved() {
    auto totals = server->Ledger().ChipTotals();
    EXPECT_EQ(totals.accountChips, totals.movedChips);
  }

  TempFolder folder;
  std::atomic<double> now{1'000'000};
  std::unique_ptr<GameServer> server;
};

// A parsed answer that stays valid as long as this object.
struct Answer {
  explicit Answer(const std::string& text) : doc(JsonDocument::Parse(text.empty() ? "{}" : text)) {}
  JsonValue operator[](std::string_view name) const { return doc.Root()[name]; }
  std::string Status() const { return std::string(doc.Root()["status"].AsString()); }
  std::string Field(std::string_view name) const {
    return doc.Root()["response"][name].ScalarText();
  }
  JsonDocument doc;
};

}  // namespace kp::server::test
