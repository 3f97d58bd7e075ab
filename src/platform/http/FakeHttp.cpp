/*
 * Stands in for the network: starting a request only stores its callbacks and logs it, and nothing
 * runs until Pump. A test answers through Succeed, Fail or Progress, which append to `queued`;
 * Pump then empties that queue in order and calls back. Requests and deliveries draw ids from one
 * sequence, and `entries` keeps a slot for each id for good, so an id minus one finds its
 * callbacks.
 */
#include "platform/http/FakeHttp.h"

#include <stdexcept>

namespace kp {

// Ids start at 1, which leaves 0 free as no request. Deliver uses up ids without logging a
// request, so after one Deliver the first Get has id 2 but sits at requests[0]; look requests up
// by id, not by position.
HttpRequestId FakeHttp::Record(Method method, const std::string& url, HttpFields fields,
                               HttpCallback done, HttpProgress progress, HttpOptions options) {
  const HttpRequestId id = entries.size() + 1;
  entries.push_back({std::move(done), std::move(progress)});
  requests.push_back({id, method, url, std::move(fields), std::move(options)});
  return id;
}

HttpRequestId FakeHttp::Get(const std::string& url, HttpCallback done) {
  return Record(Method::Get, url, {}, std::move(done), {});
}

HttpRequestId FakeHttp::PostForm(const std::string& url, const HttpFields& fields,
                                 HttpCallback done) {
  return Record(Method::PostForm, url, fields, std::move(done), {});
}

HttpRequestId FakeHttp::Get(const std::string& url, const HttpOptions& options,
                             HttpCallback done) {
  return Record(Method::Get, url, {}, std::move(done), {}, options);
}

HttpRequestId FakeHttp::PostForm(const std::string& url, const HttpFields& fields,
                                 const HttpOptions& options, HttpCallback done) {
  return Record(Method::PostForm, url, fields, std::move(done), {}, options);
}

HttpRequestId FakeHttp::GetBytes(const std::string& url, HttpProgress progress,
                                 HttpCallback done) {
  return Record(Method::GetBytes, url, {}, std::move(done), std::move(progress));
}

HttpRequestId FakeHttp::Deliver(HttpResult result, HttpCallback done) {
  const HttpRequestId id = entries.size() + 1;
  entries.push_back({std::move(done), {}});
  queued.push_back({id, std::move(result)});
  return id;
}

// Empties the slot but keeps it, so later ids still match their index. A result already queued
// then finds no callback in Pump and is dropped.
void FakeHttp::Cancel(HttpRequestId id) {
  if (id == 0 || id > entries.size()) return;
  entries[id - 1] = {};
  for (auto& request : requests) {
    if (request.id == id && !request.answered) request.cancelled = true;
  }
}

FakeHttp::Request& FakeHttp::Find(HttpRequestId id) {
  for (auto& request : requests) {
    if (request.id == id) return request;
  }
  throw std::logic_error("FakeHttp: no request " + std::to_string(id));
}

void FakeHttp::Answer(HttpRequestId id, HttpResult result) {
  auto& request = Find(id);
  if (request.answered) throw std::logic_error("FakeHttp: request answered twice");
  request.answered = true;
  queued.push_back({id, std::move(result)});
}

void FakeHttp::Succeed(HttpRequestId id, std::string body, long status) {
  Answer(id, {true, status, std::move(body), {}, {}});
}

void FakeHttp::Fail(HttpRequestId id, std::string reason, long status) {
  Answer(id, {false, status, {}, std::move(reason), {}});
}

void FakeHttp::Progress(HttpRequestId id, double fraction) {
  // Called for its throw on an unknown id; the request itself is not needed.
  Find(id);
  queued.push_back({id, std::nullopt, fraction});
}

std::optional<HttpRequestId> FakeHttp::Pending(const std::string& url) const {
  for (const auto& request : requests) {
    if (request.url == url && !request.answered && !request.cancelled) return request.id;
  }
  return std::nullopt;
}

const FakeHttp::Request& FakeHttp::Last() const {
  if (requests.empty()) throw std::logic_error("FakeHttp: no request was made");
  return requests.back();
}

void FakeHttp::Pump() {
  // Whatever a callback queues lands in the emptied `queued` and waits for the next Pump.
  auto batch = std::move(queued);
  queued.clear();
  for (auto& item : batch) {
    // Taken out before the call: a callback may start requests, which grows `entries`.
    if (item.result) {
      auto done = std::move(entries[item.id - 1].done);
      entries[item.id - 1] = {};
      if (done) done(*item.result);
    } else if (auto progress = entries[item.id - 1].progress) {
      // Runs a copy, so the callback may cancel its own request without destroying the function
      // being executed.
      progress(item.fraction);
    }
  }
}

}  // namespace kp
