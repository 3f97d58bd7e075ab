/*
 * Drives one sign-in attempt at a time through a chain of callbacks: LogIn opens the listener and
 * the browser, Pump polls the listener, OnRedirect checks the answer and posts the code,
 * OnTokenAnswer asks whom the token belongs to, and OnIdentity stores token_. End finishes the
 * chain with a result, while Abandon drops it silently. The steps share attempt_, and the HTTP
 * handlers use it unchecked, so no request may be left running when it is reset. A failed attempt
 * leaves an earlier token_ in place.
 */
#include "platform/services/OAuthSocialLogin.h"

#include <openssl/crypto.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "platform/core/Engine.h"
#include "platform/json/JsonValue.h"
#include "platform/services/Browser.h"
#include "platform/services/LoopbackRedirectListener.h"
#include "platform/crypto/UrlQuery.h"

namespace kp {
namespace {

// The listener sends this page before OnRedirect has checked the state or the code, so its text
// cannot say whether the sign-in worked.
constexpr const char* kClosePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kesmarilo</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<h1>Back to the game</h1><p>You can close this window now.</p></body></html>";

// Codes and states are short texts of a provider; anything longer is not one.
constexpr std::size_t kMaxParameter = 1024;

// The token goes into a header line: visible ASCII only, as a bearer token is.
bool IsBearerToken(const std::string& token) {
  if (token.empty() || token.size() > 4096) return false;
  for (unsigned char c : token)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

bool SameText(const std::string& a, const std::string& b) {
  // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both. Its running
  // time does not depend on where the texts differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A provider's error code as a log may show it: short, visible ASCII.
std::string ErrorCode(std::string text) {
  if (text.size() > 64) text.resize(64);
  // Bytes from 0x80 up are replaced whether char is signed or not: as negative values they meet
  // the first test, as large ones the second.
  for (char& c : text)
    if (c <= 0x20 || c >= 0x7f) c = '?';
  return text;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string Field(const std::string& json, std::string_view name) {
  try {
    // A parse error or a failed read of the field becomes empty text below, so callers handle a
    // broken answer and a missing field alike.
    return JsonDocument::Parse(json).Root()[name].ScalarText();
  } catch (const std::exception&) {
    return {};
  }
}

HttpOptions Bearer(const std::string& token) {
  HttpOptions options;
  options.headers.emplace_back("Authorization", "Bearer " + token);
  return options;
}

}  // namespace

OAuthSocialLogin::OAuthSocialLogin(Engine& engine, Http& http, Browser& browser,
                                   OAuthSettings settings)
    : engine_(engine), http_(http), browser_(browser), settings_(std::move(settings)) {
  pump_ = engine_.AddPump([this] { Pump(); });
}

OAuthSocialLogin::~OAuthSocialLogin() { Abandon(); }

void OAuthSocialLogin::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
  initialized_ = true;
  // Called by the next Pump, although IsInitialized is true at once. A second Init before that
  // Pump replaces the callback.
  pendingInit_ = std::move(onInitComplete);
}

unsigned short OAuthSocialLogin::ListeningPort() const {
  return attempt_ && attempt_->listener && attempt_->listener->IsOpen() ? attempt_->listener->Port()
                                                                        : 0;
}

void OAuthSocialLogin::Abandon() {
  if (!attempt_) return;
  if (attempt_->request) http_.Cancel(attempt_->request);
  attempt_.reset();
}

void OAuthSocialLogin::LogOut() {
  Abandon();
  token_.reset();
}

// Ended at the next pump, as a failure to start is, so that the callback never runs inside the
// back key's own handling.
void OAuthSocialLogin::CancelLogIn() {
  // The first outcome stands: a second cancel, or one after a failure to start, changes nothing.
  if (!attempt_ || attempt_->endAtNextPump) return;
  if (attempt_->request) http_.Cancel(std::exchange(attempt_->request, 0));
  attempt_->listener.reset();
  attempt_->endAtNextPump = SocialLoginResult{true, "the player went back before signing in"};
}

std::string OAuthSocialLogin::AuthorizeAddress(const Attempt& a) const {
  const char separator = settings_.authorizeAddress.find('?') == std::string::npos ? '?' : '&';
  return settings_.authorizeAddress + separator +
         BuildQuery({{"response_type", "code"},
                     {"client_id", settings_.clientId},
                     {"redirect_uri", a.redirectUri},
                     {"scope", Joined(a.permissions)},
                     {"state", a.state},
                     {"code_challenge", a.pkce.challenge},
                     {"code_challenge_method", "S256"}});
}

void OAuthSocialLogin::LogIn(std::vector<std::string> readPermissions,
                             std::function<void(SocialLoginResult)> done) {
  Abandon();
  attempt_ = std::make_unique<Attempt>();
  attempt_->done = std::move(done);
  attempt_->permissions = std::move(readPermissions);
  try {
    attempt_->state = RandomUrlText(32);
    attempt_->pkce = PkcePair::Make();
    // The listener comes before the browser because its port is part of the redirect address. The
    // deadline is on the clock Pump passes on: started at 50 with 120 seconds allowed, it falls at
    // 170.
    attempt_->listener = std::make_unique<LoopbackRedirectListener>(
        kRedirectPath, engine_.UnscaledTime() + settings_.redirectSeconds, kClosePage);
  } catch (const std::exception& e) {
    attempt_->endAtNextPump = SocialLoginResult{false, e.what()};
    return;
  }
  // Kept in the attempt because the token request must repeat the same address after the listener
  // is gone.
  attempt_->redirectUri = attempt_->listener->RedirectUri();
  spdlog::info("social login: waiting for the browser on port {}", attempt_->listener->Port());
  if (!browser_.Open(AuthorizeAddress(*attempt_))) {
    attempt_->listener.reset();
    attempt_->endAtNextPump = SocialLoginResult{false, "the browser could not open the sign-in page"};
  }
}

void OAuthSocialLogin::Pump() {
  // Emptied before the call, so an Init made inside the callback is kept for the next Pump. The
  // callback may also start or drop an attempt, so attempt_ is looked at only afterwards.
  if (pendingInit_) std::exchange(pendingInit_, {})();
  // End takes its result by value, as it destroys the attempt that holds this one.
  if (attempt_ && attempt_->endAtNextPump) return End(*attempt_->endAtNextPump);
  if (!attempt_ || !attempt_->listener) return;
  switch (attempt_->listener->Pump(engine_.UnscaledTime())) {
    case LoopbackRedirectListener::State::Waiting:
      return;
    case LoopbackRedirectListener::State::TimedOut:
      return End({true, "no sign-in came back from the browser in time"});
    case LoopbackRedirectListener::State::Redirected:
      return OnRedirect();
  }
}

// The query is the browser's: nothing in it is trusted before the state matches.
void OAuthSocialLogin::OnRedirect() {
  // Copied, because Query returns a reference into the listener that the next line destroys.
  const QueryFields query = attempt_->listener->Query();
  attempt_->listener.reset();
  const auto value = [&](std::string_view name) {
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
  };
  const std::string state = value("state");
  if (state.empty() || !SameText(state, attempt_->state))
    return End({false, "the sign-in answer does not carry this attempt's state"});
  // Looked at only after the state has matched. access_denied is the player's own refusal and
  // counts as cancelled; other codes count as errors.
  if (const std::string error = value("error"); !error.empty())
    return End({error == "access_denied", "the provider refused the sign-in (" +
                                              ErrorCode(error) + ")"});
  const std::string code = value("code");
  if (code.empty() || code.size() > kMaxParameter)
    return End({false, "the sign-in answer carries no code"});
  attempt_->request = http_.PostForm(settings_.tokenAddress,
                                     {{"grant_type", "authorization_code"},
                                      {"code", code},
                                      {"redirect_uri", attempt_->redirectUri},
                                      {"client_id", settings_.clientId},
                                      {"code_verifier", attempt_->pkce.verifier}},
                                     [this](const HttpResult& r) { OnTokenAnswer(r); });
}

void OAuthSocialLogin::OnTokenAnswer(const HttpResult& result) {
  attempt_->request = 0;
  // A failed request gives an empty token, which IsBearerToken refuses, so both cases share one
  // branch. The provider's own error code is preferred there to the transport's reason.
  const std::string token = result.ok ? Field(result.body, "access_token") : std::string();
  if (!IsBearerToken(token)) {
    const std::string error = Field(result.body, "error");
    return End({false, "the provider refused the code (" +
                           (error.empty() ? result.reason : ErrorCode(error)) + ")"});
  }
  attempt_->request = http_.Get(settings_.graphAddress + "/me?fields=id,name", Bearer(token),
                                [this, token](const HttpResult& r) { OnIdentity(token, r); });
}

void OAuthSocialLogin::OnIdentity(const std::string& accessToken, const HttpResult& result) {
  attempt_->request = 0;
  const std::string id = result.ok ? Field(result.body, "id") : std::string();
  if (id.empty()) return End({false, "the provider named no player (" + result.reason + ")"});
  // Set only now that the player is known, so IsLoggedIn stays false during the exchange on a
  // first login, and before End, so the callback already finds the token.
  token_ = AccessToken{id, accessToken, attempt_->permissions};
  spdlog::info("social login: signed in as {}", id);
  End({});
}

void OAuthSocialLogin::End(SocialLoginResult result) {
  if (!result.error.empty()) spdlog::warn("social login: {}", result.error);
  // Moved out and the attempt cleared before the call, so the callback can start a new LogIn
  // without having it wiped out here.
  auto done = std::move(attempt_->done);
  attempt_.reset();
  if (done) done(std::move(result));
}

void OAuthSocialLogin::GraphGet(std::string path, std::function<void(GraphResult)> done) {
  // Captures no this: the answer needs nothing of the login object or its attempt, and LogOut does
  // not cancel it. A picture's bytes go into image as well as text.
  const auto answer = [done = std::move(done), picture = path.find("/picture") != std::string::npos](
                          const HttpResult& r) {
    if (!done) return;
    GraphResult result;
    if (!r.ok) result.error = r.reason.empty() ? "not logged in" : r.reason;
    if (r.ok && picture) result.image.assign(r.body.begin(), r.body.end());
    if (r.ok) result.text = r.body;
    done(std::move(result));
  };
  // The path is appended directly to graphAddress, hence the leading slash. The refusal goes
  // through Http's Deliver, so it takes the same answer function as a real reply.
  if (!token_ || path.empty() || path.front() != '/') {
    http_.Deliver({false, 0, {}, "not logged in", {}}, answer);
    return;
  }
  http_.Get(settings_.graphAddress + path, Bearer(token_->token), answer);
}

// A desktop has no invitation dialog of the provider's.
void OAuthSocialLogin::AppRequest(std::string, std::string, std::function<void(std::string)> done) {
  if (done) http_.Deliver({false, 0, {}, "unavailable", {}},
                          [done = std::move(done)](const HttpResult&) { done("unavailable"); });
}

}  // namespace kp
