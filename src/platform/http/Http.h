#pragma once
// HTTP as the game uses it: GET of a text, POST of a form, GET of bytes with progress. Requests
// are started on the main thread and answered there, inside Pump(), which the frame loop calls
// once per frame; nothing blocks. A failure (no route, refused, unresolved name, TLS refused, an
// HTTP error status) is an answer with ok false and a readable reason. Owned by the app's context;
// it outlives the scenes, so a callback must not outlive what it captures: cancel it instead.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kp {

struct HttpResult {
  bool ok = false;
  long status = 0;     // the HTTP status, 0 when no answer came
  std::string body;    // text or bytes, exactly as received (also the body of an error status)
  std::string reason;  // empty when ok; else what went wrong, readable
  std::string location;  // the target of a redirect that was asked not to be followed
};

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResult&)>;
using HttpProgress = std::function<void(double fraction)>;  // 0 to 1; 0 while the size is unknown
using HttpFields = std::vector<std::pair<std::string, std::string>>;

// What a request carries beyond its address and form.
struct HttpOptions {
  HttpFields headers;  // "Authorization", "Cookie", ...: sent as given
  // False: a redirect is the answer itself (ok, with its status and `location`), as a browser
  // sees it before it goes on; the address may then lead anywhere, plain http included.
  bool followRedirects = true;
};

class Http {
 public:
  virtual ~Http() = default;

  virtual HttpRequestId Get(const std::string& url, HttpCallback done) = 0;
  // Fields are sent as application/x-www-form-urlencoded, each name and value escaped.
  virtual HttpRequestId PostForm(const std::string& url, const HttpFields& fields,
                                 HttpCallback done) = 0;
  virtual HttpRequestId GetBytes(const std::string& url, HttpProgress progress,
                                 HttpCallback done) = 0;
  virtual HttpRequestId Get(const std::string& url, const HttpOptions& options,
                            HttpCallback done) = 0;
  virtual HttpRequestId PostForm(const std::string& url, const HttpFields& fields,
                                 const HttpOptions& options, HttpCallback done) = 0;
  // Answers `done` with `result` inside the next Pump(), as a request would be answered: for
  // answers that need no network (a cached download).
  virtual HttpRequestId Deliver(HttpResult result, HttpCallback done) = 0;
  // The callback of a cancelled request never runs. Unknown or finished ids are ignored.
  virtual void Cancel(HttpRequestId id) = 0;

  virtual void Pump() = 0;

  // The Cookie header a request to `url` would carry now (also for a "wss://" address: the
  // table socket's upgrade goes with the cookies of the REST server); empty when none. An Http
  // that keeps no cookies sends none.
  virtual std::string CookieHeader(const std::string& /*url*/) const { return {}; }
};

}  // namespace kp
