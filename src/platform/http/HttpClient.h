#pragma once
// The Http of the app, on libcurl's multi interface: every transfer runs inside Pump() on the main
// thread, no threads of its own. TLS is always verified: the system's store plus an optional CA
// file, host names checked; only http and https addresses are fetched and redirects stay on https.
// Cookies are kept as a browser keeps them, in memory, by libcurl's cookie engine shared by
// every request of this client (the login session goes with every later request); a server that
// sets none gets none. Destroying it drops every running request without calling back.

#include <chrono>
#include <memory>
#include <string>

#include "platform/http/Http.h"

namespace kp {

struct HttpSettings {
  std::string caFile;  // trusted in addition to the system's store; empty for none
  std::chrono::seconds connectTimeout{15};
  // A transfer slower than one byte a second for this long is given up.
  std::chrono::seconds stallTimeout{60};
  std::string userAgent = "kesmarilo";
};

class HttpClient : public Http {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpRequestId Get(const std::string& url, HttpCallback done) override;
  HttpRequestId PostForm(const std::string& url, const HttpFields& fields,
                         HttpCallback done) override;
  HttpRequestId GetBytes(const std::string& url, HttpProgress progress, HttpCallback done) override;
  HttpRequestId Get(const std::string& url, const HttpOptions& options, HttpCallback done) override;
  HttpRequestId PostForm(const std::string& url, const HttpFields& fields,
                         const HttpOptions& options, HttpCallback done) override;
  HttpRequestId Deliver(HttpResult result, HttpCallback done) override;
  void Cancel(HttpRequestId id) override;
  void Pump() override;
  std::string CookieHeader(const std::string& url) const override;

  // Requests started and not yet answered.
  std::size_t Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace kp
