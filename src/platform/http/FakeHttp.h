#pragma once
// An Http for tests: records every request and answers it only when the test says so, inside the
// next Pump() (as the real client does). Owned by the test.

#include <optional>
#include <string>
#include <vector>

#include "platform/http/Http.h"

namespace kp {

class FakeHttp : public Http {
 public:
  enum class Method { Get, PostForm, GetBytes };

  struct Request {
    HttpRequestId id = 0;
    Method method = Method::Get;
    std::string url;
    HttpFields fields;
    HttpOptions options;
    bool answered = false;
    bool cancelled = false;
  };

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

  // Each queues an answer for the next Pump(); throw std::logic_error when the request is unknown
  // or already answered.
  void Answer(HttpRequestId id, HttpResult result);
  void Succeed(HttpRequestId id, std::string body, long status = 200);
  void Fail(HttpRequestId id, std::string reason, long status = 0);
  void Progress(HttpRequestId id, double fraction);

  // The oldest request for `url` not yet answered or cancelled.
  std::optional<HttpRequestId> Pending(const std::string& url) const;
  const Request& Last() const;  // throws std::logic_error when nothing was asked

  std::vector<Request> requests;

 private:
  struct Entry {
    HttpCallback done;
    HttpProgress progress;
  };
  struct Queued {
    HttpRequestId id;
    std::optional<HttpResult> result;  // nullopt: a progress step
    double fraction = 0;
  };
  HttpRequestId Record(Method method, const std::string& url, HttpFields fields, HttpCallback done,
                       HttpProgress progress, HttpOptions options = {});
  Request& Find(HttpRequestId id);

  std::vector<Entry> entries;  // by id - 1
  std::vector<Queued> queued;
};

}  // namespace kp
