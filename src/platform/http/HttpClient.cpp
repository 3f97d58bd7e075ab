/*
 * Runs HTTP requests on libcurl's multi interface from a single thread. Start builds a Transfer,
 * hands its easy handle to `multi` and files it in `running`; Pump moves the bytes, gathers
 * progress and finished transfers into plain lists, and only then calls back. By that time the
 * finished transfers are released, so callbacks work on copies and may start or cancel freely. All
 * handles share one cookie store and one TrustStore. Deliver skips the network and joins the path
 * where finished results are collected.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/http/CookieList.h"
#include "platform/http/TrustStore.h"

namespace kp {
namespace {

// Every connection verifies against the one store (in place of the one curl would read for it).
CURLcode UseTrustStore(CURL*, void* sslContext, void* user) {
  // Asking for the store here, while a TLS connection is being set up, is what delays reading the
  // system's authorities until they are needed.
  X509_STORE* store = static_cast<TrustStore*>(user)->Get();
  // The set1 form takes its own reference, so freeing the connection's context leaves the shared
  // store alive.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

// Where this libcurl was built to find the system's authorities: a bundle file and a folder.
std::pair<std::string, std::string> SystemAuthorities() {
  CURL* probe = curl_easy_init();
  if (!probe) throw std::runtime_error("libcurl cannot make a request");
  char* file = nullptr;
  char* folder = nullptr;
  curl_easy_getinfo(probe, CURLINFO_CAINFO, &file);
  curl_easy_getinfo(probe, CURLINFO_CAPATH, &folder);
  // Copied before the cleanup, since the strings belong to libcurl; a null, meaning no built-in
  // path, becomes an empty string.
  std::pair<std::string, std::string> found{file ? file : "", folder ? folder : ""};
  curl_easy_cleanup(probe);
  return found;
}

// libcurl calls this for each chunk that arrives. Returning any other number than the bytes
// offered would make it abort the transfer with a write error.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void InitCurlOnce() {
  static std::once_flag once;
  // If the start throws, the flag stays unset and the next client tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl cannot start");
    }
  });
}

}  // namespace

struct HttpClient::Impl {
  // libcurl holds raw pointers to this object and to its `body`, `postData` and `error`, so it
  // must not move while the transfer runs. That is why `running` stores it behind a unique_ptr.
  struct Transfer {
    HttpRequestId id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::string postData;
    curl_slist* headers = nullptr;
    bool followRedirects = true;
    HttpCallback done;
    HttpProgress progress;
    // Below every real fraction, so even a first step of 0 counts as a change and is reported.
    double reported = -1;
    char error[CURL_ERROR_SIZE] = {};
  };

  // What is left of a transfer once its handle is gone; it owns its parts, so the callbacks can
  // run after the release.
  struct Finished {
    HttpRequestId id;
    HttpResult result;
    HttpCallback done;
    HttpProgress progress;  // still owed its last step: the size was unknown until the end
  };

  explicit Impl(HttpSettings settings) : settings(std::move(settings)) {
    // Must come before any other libcurl call here, the probe in SystemAuthorities included.
    InitCurlOnce();
    auto [systemFile, systemFolder] = SystemAuthorities();
    // Read through `this`, because the parameter of the same name has already been moved from.
    trust = std::make_unique<TrustStore>(this->settings.caFile, std::move(systemFile),
                                         std::move(systemFolder));
    multi = curl_multi_init();
    if (!multi) throw std::runtime_error("libcurl cannot make a multi handle");
    // One thread uses every handle, so the share needs no lock functions.
    cookies = curl_share_init();
    if (!cookies || curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)
      throw std::runtime_error("libcurl cannot share cookies");
  }

  // The order matters: each easy handle leaves the multi handle before it is freed, and the share
  // goes last because libcurl refuses to free one that handles still use.
  ~Impl() {
    for (auto& [id, transfer] : running) {
      curl_multi_remove_handle(multi, transfer->easy);
      Release(*transfer);
    }
    curl_multi_cleanup(multi);
    curl_share_cleanup(cookies);
  }

  HttpRequestId Start(const std::string& url, HttpCallback done, HttpProgress progress,
                      std::string* postData, const HttpOptions& options = {});
  void Configure(Transfer& transfer, const std::string& url);
  static void ApplyOptions(Transfer& transfer, const HttpOptions& options);
  // The handle must be out of `multi` by now. The header list is freed after it, as libcurl keeps
  // only a pointer to the list.
  static void Release(Transfer& transfer) {
    curl_easy_cleanup(transfer.easy);
    curl_slist_free_all(transfer.headers);
  }
  // Holds a copy of the callback, because CollectFinished may erase the transfer before the step
  // is run.
  struct Step {
    HttpRequestId id;
    double fraction;
    HttpProgress progress;
  };
  std::vector<Step> ProgressSteps();
  std::vector<Finished> CollectFinished();
  static HttpResult ResultOf(Transfer& transfer, CURLcode code);
  void Cancel(HttpRequestId id);

  HttpSettings settings;
  std::unique_ptr<TrustStore> trust;
  CURLM* multi = nullptr;
  CURLSH* cookies = nullptr;
  HttpRequestId nextId = 1;
  std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> running;
  std::vector<Finished> delivered;
  std::unordered_set<HttpRequestId> cancelled;  // during this Pump, callbacks not yet run
};

// Sets what all requests have in common. ApplyOptions has to follow it, since it overrides the
// redirect setting made here.
void HttpClient::Impl::Configure(Transfer& transfer, const std::string& url) {
  CURL* easy = transfer.easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // The way back from a libcurl message to its Transfer; CollectFinished reads it.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.body);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Addresses come from server text too (pictures): nothing but the web, and no step down to
  // plain http on a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // A sixth redirect in a row ends the transfer with an error.
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host that was asked for.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Both built-in paths are cleared so that libcurl loads no authorities itself; they come from
  // UseTrustStore instead.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, UseTrustStore);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trust.get());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeout.count()));
  // Together with the next option this bounds a stall, not the whole transfer: a long download may
  // go on as long as bytes keep coming.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SHARE, cookies);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the engine on, with nothing read from disk
}

void HttpClient::Impl::ApplyOptions(Transfer& transfer, const HttpOptions& options) {
  for (const auto& [name, value] : options.headers)
    transfer.headers = curl_slist_append(transfer.headers, (name + ": " + value).c_str());
  if (transfer.headers) curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headers);
  transfer.followRedirects = options.followRedirects;
  if (!options.followRedirects) curl_easy_setopt(transfer.easy, CURLOPT_FOLLOWLOCATION, 0L);
}

// A null `postData` makes a GET. An empty form still makes a POST, with a length of 0. On success
// the transfer is only registered; its bytes move in Pump.
HttpRequestId HttpClient::Impl::Start(const std::string& url, HttpCallback done,
                                      HttpProgress progress, std::string* postData,
                                      const HttpOptions& options) {
  auto transfer = std::make_unique<Transfer>();
  transfer->id = nextId++;
  transfer->done = std::move(done);
  transfer->progress = std::move(progress);
  transfer->easy = curl_easy_init();
  if (!transfer->easy) throw std::runtime_error("libcurl cannot make a request");
  Configure(*transfer, url);
  ApplyOptions(*transfer, options);
  if (postData) {
    // Moved into the transfer before its pointer is taken: libcurl does not copy POSTFIELDS, so
    // the text must stay in place until the request ends.
    transfer->postData = std::move(*postData);
    curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDSIZE,
                     static_cast<long>(transfer->postData.size()));
    curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDS, transfer->postData.c_str());
  }
  if (curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
    // The transfer is not in `running` yet, so neither Cancel nor the destructor would free its
    // handle.
    Release(*transfer);
    throw std::runtime_error("libcurl cannot start a request");
  }
  const auto id = transfer->id;
  running.emplace(id, std::move(transfer));
  return id;
}

// Moves the body out, so it can be called once per transfer. A 404 gives ok false with "HTTP
// status 404" and keeps the body; a 302 is ok when redirects were not to be followed; a broken
// connection gives status 0 and libcurl's reason.
HttpResult HttpClient::Impl::ResultOf(Transfer& transfer, CURLcode code) {
  HttpResult result;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
  result.body = std::move(transfer.body);
  if (code != CURLE_OK) {
    result.reason = curl_easy_strerror(code);
    if (transfer.error[0]) result.reason += std::string(": ") + transfer.error;
    // A status line may have come before the failure, such as a 200 whose body was cut off; it
    // must not pass for an answer.
    result.status = 0;
  } else if (!transfer.followRedirects && result.status >= 300 && result.status <= 399) {
    char* target = nullptr;
    // libcurl gives the address it would have gone to next. The text belongs to the handle, so it
    // is copied.
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &target);
    if (target) result.location = target;
    result.ok = true;
  } else if (result.status < 200 || result.status > 299) {
    result.reason = "HTTP status " + std::to_string(result.status);
  } else {
    result.ok = true;
  }
  return result;
}

// Reports a fraction only when it differs from the last one: 512 of 2048 bytes gives 0.25 once,
// however many Pumps pass before more arrives. An unknown length, -1 from libcurl, gives 0.
std::vector<HttpClient::Impl::Step> HttpClient::Impl::ProgressSteps() {
  std::vector<Step> steps;
  for (auto& [id, transfer] : running) {
    if (!transfer->progress) continue;
    curl_off_t received = 0, total = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    const double fraction =
        total > 0 ? std::min(1.0, static_cast<double>(received) / static_cast<double>(total)) : 0;
    if (fraction != transfer->reported) {
      transfer->reported = fraction;
      steps.push_back({id, fraction, transfer->progress});
    }
  }
  return steps;
}

std::vector<HttpClient::Impl::Finished> HttpClient::Impl::CollectFinished() {
  // Deliveries come ahead of the finished transfers. One made by a callback goes into the emptied
  // list and waits for the next Pump.
  std::vector<Finished> finished = std::move(delivered);
  delivered.clear();
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // Read now, because removing the handle below invalidates the message.
    const CURLcode code = message->data.result;
    auto result = ResultOf(*transfer, code);
    HttpProgress owed;
    // A download of unknown size has reported only 0, so it is owed a 1.0 when it succeeds. A
    // failed one gets no such step.
    if (result.ok && transfer->progress && transfer->reported != 1.0) owed = transfer->progress;
    finished.push_back({transfer->id, std::move(result), std::move(transfer->done), std::move(owed)});
    curl_multi_remove_handle(multi, transfer->easy);
    Release(*transfer);
    running.erase(transfer->id);
  }
  return finished;
}

// An id can be in one of three places: waiting in `delivered`, still in `running`, or already
// collected by the current Pump. The set covers the last case, where only the callback remains to
// be held back.
void HttpClient::Impl::Cancel(HttpRequestId id) {
  cancelled.insert(id);
  std::erase_if(delivered, [id](const Finished& item) { return item.id == id; });
  const auto found = running.find(id);
  if (found == running.end()) return;
  curl_multi_remove_handle(multi, found->second->easy);
  Release(*found->second);
  running.erase(found);
}

HttpClient::HttpClient(HttpSettings settings) : impl(std::make_unique<Impl>(std::move(settings))) {}

HttpClient::~HttpClient() = default;

HttpRequestId HttpClient::Get(const std::string& url, HttpCallback done) {
  return impl->Start(url, std::move(done), {}, nullptr);
}

HttpRequestId HttpClient::Get(const std::string& url, const HttpOptions& options,
                             HttpCallback done) {
  return impl->Start(url, std::move(done), {}, nullptr, options);
}

HttpRequestId HttpClient::PostForm(const std::string& url, const HttpFields& fields,
                                   HttpCallback done) {
  return PostForm(url, fields, {}, std::move(done));
}

// Builds the form text pair by pair: the fields "a b" = "1&2" and "c" = "3" become
// a%20b=1%262&c=3. Escaping both sides keeps a & or = inside a value from splitting it.
HttpRequestId HttpClient::PostForm(const std::string& url, const HttpFields& fields,
                                   const HttpOptions& options, HttpCallback done) {
  std::string body;
  for (const auto& [name, value] : fields) {
    char* escapedName = curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size()));
    char* escapedValue = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += escapedName;
    body += '=';
    body += escapedValue;
    curl_free(escapedName);
    curl_free(escapedValue);
  }
  return impl->Start(url, std::move(done), {}, &body, options);
}

HttpRequestId HttpClient::GetBytes(const std::string& url, HttpProgress progress,
                                   HttpCallback done) {
  return impl->Start(url, std::move(done), std::move(progress), nullptr);
}

HttpRequestId HttpClient::Deliver(HttpResult result, HttpCallback done) {
  // Taken from the same counter as requests, so Cancel can treat both alike.
  const auto id = impl->nextId++;
  impl->delivered.push_back({id, std::move(result), std::move(done), {}});
  return id;
}

void HttpClient::Cancel(HttpRequestId id) { impl->Cancel(id); }

// Deliveries are not counted, and a finished transfer has already left when its callback runs.
std::size_t HttpClient::Running() const { return impl->running.size(); }

// Sends nothing: a short-lived handle joins the share just to list the cookies held there, and
// CookieList picks those for `url`.
std::string HttpClient::CookieHeader(const std::string& url) const {
  CURL* easy = curl_easy_init();
  if (!easy) return {};
  curl_easy_setopt(easy, CURLOPT_SHARE, impl->cookies);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_slist* list = nullptr;
  std::vector<std::string> lines;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (curl_slist* item = list; item; item = item->next) lines.emplace_back(item->data);
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(easy);
  return CookieList::HeaderFor(lines, url, static_cast<std::int64_t>(std::time(nullptr)));
}

void HttpClient::Pump() {
  // Cancels made between Pumps have already removed their transfers, so only those made from here
  // on matter.
  impl->cancelled.clear();
  int stillRunning = 0;
  curl_multi_perform(impl->multi, &stillRunning);
  // Taken before the finished transfers go, so a download reports its last step before its end.
  auto steps = impl->ProgressSteps();
  auto finished = impl->CollectFinished();
  // Callbacks run after curl is done with its handles: they may start and cancel requests.
  const auto guarded = [](const char* what, auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      spdlog::error("http {} callback failed: {}", what, e.what());
    }
  };
  for (auto& step : steps) {
    // Tested for each step, because an earlier callback in this loop may have cancelled it.
    if (impl->cancelled.count(step.id)) continue;
    guarded("progress", [&] { step.progress(step.fraction); });
  }
  for (auto& item : finished) {
    if (impl->cancelled.count(item.id)) continue;
    if (item.progress) guarded("progress", [&] { item.progress(1.0); });
    // Tested again, because the progress call just above may have cancelled this very request.
    if (impl->cancelled.count(item.id) || !item.done) continue;
    guarded("answer", [&] { item.done(item.result); });
  }
}

}  // namespace kp
