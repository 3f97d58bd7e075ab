#pragma once
// A GameServer on a free loopback port with a fresh data folder and a wall clock the test sets,
// and a small blocking HTTPS client (libcurl) that trusts exactly the server's certificate.
// Every request has a deadline, so a hung server fails the test instead of hanging it.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <strings.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "wire/StoreData.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/json/Record.h"
#include "server/TempFolder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rest/SocialAccounts.h"

namespace kp::server::test {

struct HttpResult {
  long status = 0;
  std::string body;
  std::string error;
  std::string cookie;  // "name=value" of the answer's Set-Cookie, empty when none
  std::string setCookie;  // the whole Set-Cookie header
};

// `cookie` is sent as the Cookie header when not empty.
inline HttpResult Fetch(const std::string& url, const std::string& caFile,
                        const std::string* postForm = nullptr, bool pathAsIs = false,
                        const std::string& cookie = {}) {
  HttpResult result;
  CURL* curl = curl_easy_init();
  if (!cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION,
                   +[](char* data, size_t size, size_t n, void* out) {
                     std::string_view line(data, size * n);
                     constexpr std::string_view kName = "set-cookie:";
                     if (line.size() > kName.size() &&
                         strncasecmp(line.data(), kName.data(), kName.size()) == 0) {
                       auto* r = static_cast<HttpResult*>(out);
                       line.remove_prefix(kName.size());
                       while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
                       while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                         line.remove_suffix(1);
                       r->setCookie = std::string(line);
                       r->cookie = std::string(line.substr(0, line.find(';')));
                     }
                     return size * n;
                   });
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
  // (Base64 unescaped); the decrypted answer text. Sent as the player the request names would
  // send it: with the session cookie of his latest login here.
  std::string Call(const std::string& endpoint, const std::string& requestJson = {}) {
    return CallWith(CookieOf(NamedPlayer(requestJson)), endpoint, requestJson);
  }
  // The same with the Cookie header `cookie` (none when empty).
  std::string CallWith(const std::string& cookie, const std::string& endpoint,
                       const std::string& requestJson = {}) {
    auto url = server->BaseUrl() + "/" + endpoint;
    if (!requestJson.empty()) url += "?id=" + server->Cipher().Encrypt(requestJson);
    return Decrypted(Fetch(url, Ca(), nullptr, false, cookie));
  }
  // A POST as the player `as`, with his session cookie.
  std::string Post(const std::string& endpoint, const std::string& form, const std::string& as) {
    return Decrypted(Fetch(server->BaseUrl() + "/" + endpoint, Ca(), &form, false, CookieOf(as)));
  }
  std::string Decrypted(const HttpResult& r) {
    EXPECT_EQ(r.error, "");
    if (!r.error.empty() || r.body.empty()) return {};
    return server->Cipher().Decrypt(r.body);
  }

  // A guest login: the player is the device. Keeps the session cookie for the later calls.
  std::string Login(const std::string& device) { return LoginAs(device, device, false); }
  // A social login of `playerId` on `device`.
  std::string SocialLogin(const std::string& playerId, const std::string& device) {
    return LoginAs(playerId, device, true);
  }
  // A social login carries an access token the server's sign-in issued for that id.
  std::string LoginAs(const std::string& playerId, const std::string& device, bool social) {
    const std::string token = social ? SocialToken(playerId) : "";
    const std::string request = R"({"playerId":")" + playerId + R"(","type":")" + device +
                                R"(","type_facebook":")" + (social ? "true" : "false") +
                                R"(","deviceType":"Android","notificationID":"123","name":")" +
                                playerId + R"(","deviceId":")" + device + R"(")" +
                                (social ? R"(,"accessToken":")" + token + R"(")" : "") + "}";
    auto r = Fetch(server->BaseUrl() + "/onUserLogin?id=" + server->Cipher().Encrypt(request), Ca());
    lastCookie = r.cookie;
    if (!r.cookie.empty()) cookies[playerId] = r.cookie;
    return Decrypted(r);
  }
  // A token of the server's sign-in for `playerId`, written where the server keeps its grants
  // (as the sign-in pages would after a player signed in as that id).
  std::string SocialToken(const std::string& playerId) {
    if (!socialAccounts)
      socialAccounts = std::make_unique<SocialAccounts>(folder.path() / "social.sqlite");
    const std::string token = "token-of-" + playerId;
    socialAccounts->Give(SocialAccounts::Grant::AccessToken, token, playerId, now.load() + 86400);
    return token;
  }
  std::string CookieOf(const std::string& playerId) const {
    auto found = cookies.find(playerId);
    return found == cookies.end() ? std::string() : found->second;
  }
  static std::string NamedPlayer(const std::string& requestJson) {
    if (requestJson.empty()) return {};
    try {
      return JsonDocument::Parse(requestJson).Root()["playerId"].ScalarText();
    } catch (const std::exception&) {
      return {};
    }
  }

  void ExpectConserved() {
    auto totals = server->Ledger().ChipTotals();
    EXPECT_EQ(totals.accountChips, totals.movedChips);
  }

  TempFolder folder;
  std::atomic<double> now{1'000'000};
  std::unique_ptr<GameServer> server;
  std::unique_ptr<SocialAccounts> socialAccounts;
  std::map<std::string, std::string> cookies;  // the session cookie of each player's last login
  std::string lastCookie;                      // that of the latest login, refused or not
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
