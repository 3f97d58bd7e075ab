/*
 * Answers the paths under "/oauth/". A GET of the sign-in page shows a form or, for a browser
 * whose cookie still has a holder, goes straight to the redirect with a one-time code; the posted
 * form makes an account and takes the same redirect. The token endpoint trades that code and its
 * PKCE verifier for an access token, and the graph paths read the account behind the token. Codes
 * are held in codes_ under mutex_, so a restart drops them, while accounts, tokens and browser
 * secrets go through SocialAccounts. An unusable authorisation request is thrown as Unservable and
 * becomes a reply in Answer.
 */
#include "server/rest/OAuthProvider.h"

#include <openssl/crypto.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/crypto/PkcePair.h"
#include "platform/crypto/UrlQuery.h"
#include "platform/json/JsonWriter.h"
#include "server/bootstrap/AssetMaker.h"
#include "server/rest/SocialAccounts.h"

namespace kp::server {

namespace {

using Fields = std::map<std::string, std::string, std::less<>>;
using Grant = SocialAccounts::Grant;

// Answer cuts this prefix off, so Graph sees "me", "me/picture" or "ID/picture".
constexpr std::string_view kGraph = "/oauth/graph/";

// Both quote characters are covered, so the result can stand inside a quoted attribute, as Page
// needs for its hidden fields. Each input character is translated once, so the ampersand that an
// escape itself writes is not escaped again.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// `fill` writes only the members; the braces are opened and closed here. The token reply passes
// through here, so every JSON answer is marked as not to be cached.
HttpReply Json(int status, const std::function<void(JsonWriter&)>& fill) {
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  fill(w);
  w.EndObject();
  HttpReply reply(status, "application/json", std::move(body));
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

HttpReply OAuthError(int status, std::string_view error) {
  return Json(status, [&](JsonWriter& w) {
    w.Key("error");
    w.String(error);
  });
}

// The answer to a request that names no usable client or redirect: shown, never redirected.
struct Unservable {
  HttpReply reply;
};

// Leaves by exception, so ReadAuthorize can stop at its first failed check. Redirecting instead
// would send the browser to an address that has not been accepted.
[[noreturn]] void Refuse(std::string_view why) {
  HttpReply reply(400, "text/html; charset=utf-8",
                  "<!DOCTYPE html><html><body><h1>This sign-in cannot go on</h1><p>" +
                      EscapeHtml(why) + "</p></body></html>");
  throw Unservable{std::move(reply)};
}

// True for an empty text too, so callers test the length themselves.
bool AllOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// The base64url alphabet without padding, in which an S256 challenge is written.
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The characters a PKCE verifier may have: the set above plus '.' and '~'.
constexpr std::string_view kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// ASCII from '!' to '~', so spaces, control characters and bytes from 0x80 up fail. This keeps
// line breaks out of the Location header, where the redirect URI is placed as it came. Empty text
// passes, so a request may come without a state.
bool Printable(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// http://127.0.0.1:PORT/path or http://[::1]:PORT/path, nothing more: a native app's loopback.
bool IsLoopbackRedirect(std::string_view uri) {
  // '?' and '#' are refused because a query is appended later, '@' because it would turn the part
  // before it into user info for another host, and the backslash because browsers read it as a
  // slash.
  if (uri.size() > 256 || !Printable(uri) || uri.find_first_of("#?@\\") != std::string_view::npos)
    return false;
  for (std::string_view host : {"http://127.0.0.1:", "http://[::1]:"}) {
    if (!uri.starts_with(host)) continue;
    std::string_view rest = uri.substr(host.size());
    const std::size_t slash = rest.find('/');
    const std::string_view port = rest.substr(0, slash);
    if (slash == std::string_view::npos || port.empty() || port.size() > 5 ||
        !AllOf(port, "0123456789") || port[0] == '0')
      return false;
    // At most five digits get this far, so stoi cannot overflow; 65536 parses and then fails the
    // limit.
    return std::stoi(std::string(port)) <= 65535;
  }
  return false;
}

// Well-formed UTF-8: no stray or missing continuation bytes, overlong forms or surrogates.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // char may be signed; the comparisons below need values from 0 to 255.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The lead byte gives the length of the sequence. 0 marks a byte that cannot start one: a
    // continuation byte, 0xc0 and 0xc1, which could only begin overlong forms, and 0xf5 upwards,
    // beyond U+10FFFF.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2
                             : lead >= 0xe0 && lead < 0xf0 ? 3 : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
    // A sequence cut off by the end of the text fails here, before its missing bytes would be
    // read.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((byte(i + k) & 0xc0) != 0x80) return false;
    // Four leads need a narrower second byte: after e0 and f0 a low one is an overlong form, after
    // ed a high one is a surrogate (ed a0 80 would be U+D800), after f4 a high one passes
    // U+10FFFF. These leads have length 3 or 4, so byte i + 1 exists.
    if ((lead == 0xe0 && byte(i + 1) < 0xa0) || (lead == 0xed && byte(i + 1) >= 0xa0) ||
        (lead == 0xf0 && byte(i + 1) < 0x90) || (lead == 0xf4 && byte(i + 1) >= 0x90))
      return false;
    i += length;
  }
  return true;
}

// A display name as players see it at the table: trimmed, 1 to `most` characters of UTF-8 (so
// at most 4 * `most` bytes), no control characters; empty when the typed text cannot be one.
std::string DisplayName(std::string_view typed, std::size_t most) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  // The UTF-8 test must come before the count, which gives characters only for well-formed text.
  if (typed.empty() || !IsUtf8(typed)) return {};
  // Counts the bytes that are not continuation bytes (10xxxxxx), one for each code point: an "é"
  // stored in two bytes counts once.
  const auto characters = std::count_if(typed.begin(), typed.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  if (static_cast<std::size_t>(characters) > most) return {};
  for (unsigned char c : typed)
    if (c < 0x20 || c == 0x7f) return {};
  return std::string(typed);
}

// A missing field reads as empty, so the callers' checks on length or equality cover absence as
// well.
std::string Value(const Fields& fields, std::string_view name) {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// The scheme is compared without regard to case, while the token stays as sent. Empty when the
// header is missing, names another scheme or ends after the space.
std::string Bearer(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size()) return {};
  std::string scheme(authorization.substr(0, kScheme.size()));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "bearer ") return {};
  return std::string(authorization.substr(kScheme.size()));
}

}  // namespace

// `accounts` is kept as a reference and must outlive this object.
OAuthProvider::OAuthProvider(SocialAccounts& accounts, std::function<double()> now,
                             OAuthProviderOptions options)
    : accounts_(accounts), now_(std::move(now)), options_(std::move(options)) {}

// Needs no mutex_: that lock guards codes_, while access tokens are held by SocialAccounts.
std::optional<std::string> OAuthProvider::PlayerOfToken(std::string_view token) {
  return accounts_.Holder(Grant::AccessToken, token, now_());
}

// A known path with the wrong method falls through to the 404 at the end. The text of an
// unexpected exception goes to the log only; the client sees "server_error".
HttpReply OAuthProvider::Answer(const HttpRequest& request) {
  const std::string_view path = request.Path();
  try {
    if (path == "/oauth/authorize" && request.method == "GET") return SignInPage(request);
    if (path == "/oauth/authorize" && request.method == "POST") return SignIn(request);
    if (path == "/oauth/token" && request.method == "POST") return Token(request);
    if (path.starts_with(kGraph) && request.method == "GET")
      return Graph(request, path.substr(kGraph.size()));
  } catch (const Unservable& refused) {
    // Unservable has no std::exception base, so the handler below would not take it.
    return refused.reply;
  } catch (const std::exception& e) {
    spdlog::warn("sign-in {} failed: {}", path, e.what());
    return OAuthError(500, "server_error");
  }
  return OAuthError(404, "not_found");
}

// Runs on the GET and again on the POST, because the hidden fields come back from the browser and
// may no longer be what Page wrote.
OAuthProvider::AuthorizeRequest OAuthProvider::ReadAuthorize(const Fields& fields) const {
  AuthorizeRequest r{Value(fields, "client_id"), Value(fields, "redirect_uri"),
                     Value(fields, "state"), Value(fields, "code_challenge"), Value(fields, "scope")};
  // CRYPTO_memcmp needs equal lengths, hence the size test first; its time does not depend on
  // where the texts differ.
  if (r.clientId.size() != options_.clientId.size() ||
      CRYPTO_memcmp(r.clientId.data(), options_.clientId.data(), r.clientId.size()) != 0)
    Refuse("The app that sent you here is not known.");
  if (!IsLoopbackRedirect(r.redirectUri)) Refuse("The app asked to come back to an address it may not use.");
  // A SHA-256 hash of 32 bytes makes 43 base64url characters. Token later compares exactly 43
  // bytes of the stored challenge, so the length must be settled here.
  if (Value(fields, "response_type") != "code" || Value(fields, "code_challenge_method") != "S256" ||
      r.challenge.size() != 43 || !AllOf(r.challenge, kUrlSafe) || r.state.size() > 512 ||
      !Printable(r.state) || r.scope.size() > 256)
    Refuse("The app's sign-in request is incomplete.");
  return r;
}

// The form carries the whole request in hidden fields, so the server keeps nothing between the GET
// and the POST. Values from the request and the problem text are escaped.
std::string OAuthProvider::Page(const AuthorizeRequest& r, std::string_view problem) const {
  std::string hidden;
  const std::pair<const char*, const std::string*> fields[] = {
      {"client_id", &r.clientId}, {"redirect_uri", &r.redirectUri}, {"state", &r.state},
      {"code_challenge", &r.challenge}, {"scope", &r.scope}};
  for (const auto& [name, value] : fields)
    hidden += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
              EscapeHtml(*value) + "\">";
  // Fixed values suffice, since ReadAuthorize lets no others through.
  hidden += "<input type=\"hidden\" name=\"response_type\" value=\"code\">"
            "<input type=\"hidden\" name=\"code_challenge_method\" value=\"S256\">";
  // maxlength only helps the person typing; SignIn checks the name again. formnovalidate lets
  // Cancel submit while the required name is still empty.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
         "<body style=\"font-family:sans-serif;max-width:24em;margin:4em auto\">"
         "<h1>Sign in to play</h1>" +
         (problem.empty() ? std::string() : "<p style=\"color:#b00\">" + EscapeHtml(problem) + "</p>") +
         "<form method=\"post\" action=\"/oauth/authorize\">" + hidden +
         "<label>Your name at the tables <input type=\"text\" name=\"name\" maxlength=\"" +
         std::to_string(kMaxName) + "\" required autofocus></label> "
         "<button type=\"submit\">Sign in</button> "
         "<button type=\"submit\" name=\"cancel\" value=\"1\" formnovalidate>Cancel</button>"
         "</form></body></html>";
}

HttpReply OAuthProvider::SignInPage(const HttpRequest& request) {
  Fields fields;
  for (const char* name : {"client_id", "redirect_uri", "state", "code_challenge",
                           "code_challenge_method", "response_type", "scope"})
    if (auto value = request.QueryValue(name)) fields.emplace(name, *value);
  // The request is checked before the cookie is looked at, so a remembered browser gets no code
  // for an unknown client or address.
  const AuthorizeRequest r = ReadAuthorize(fields);
  const auto secret = request.CookieValue(kBrowserCookie);
  if (auto known = secret ? accounts_.Holder(Grant::Browser, *secret, now_()) : std::nullopt)
    return RedirectWithCode(r, *known);
  HttpReply page(200, "text/html; charset=utf-8", Page(r, ""));
  page.headers.emplace_back("Cache-Control", "no-store");
  // Keeps other sites from showing the form inside a frame of their own.
  page.headers.emplace_back("X-Frame-Options", "DENY");
  return page;
}

HttpReply OAuthProvider::SignIn(const HttpRequest& request) {
  const Fields fields = request.FormFields();
  const AuthorizeRequest r = ReadAuthorize(fields);
  // Tested before the name, which may be empty on a cancel. 303 makes the browser fetch the app's
  // address with a GET.
  if (!Value(fields, "cancel").empty()) {
    HttpReply back(303, "text/plain; charset=utf-8", "");
    back.headers.emplace_back("Location", r.redirectUri + "?" +
                                              BuildQuery({{"error", "access_denied"}, {"state", r.state}}));
    return back;
  }
  const std::string name = DisplayName(Value(fields, "name"), kMaxName);
  // An empty result stands for every way a name can fail, so one message covers them all. The page
  // carries the request again, and the player can retry without returning to the app.
  if (name.empty()) {
    HttpReply page(400, "text/html; charset=utf-8",
                   Page(r, "Please type a name of 1 to " + std::to_string(kMaxName) +
                               " letters, without control characters."));
    page.headers.emplace_back("Cache-Control", "no-store");
    return page;
  }
  const SocialAccount account = accounts_.Create(name);
  // Separate from the code: this secret stays between browser and server and is not passed to the
  // app.
  const std::string browser = RandomUrlText(32);
  accounts_.Give(Grant::Browser, browser, account.id, now_() + options_.browserLifetime);
  spdlog::info("sign-in: new social account {}", account.id);
  HttpReply reply = RedirectWithCode(r, account.id);
  // Browsers accept a "__Host-" cookie only with Secure, Path=/ and no Domain. Lax still sends it
  // when an app opens the sign-in page by a link, which the return without a form depends on. The
  // default lifetime gives Max-Age=2592000.
  reply.setCookie = std::string(kBrowserCookie) + "=" + browser + "; Max-Age=" +
                    std::to_string(static_cast<long long>(options_.browserLifetime)) +
                    "; Path=/; Secure; HttpOnly; SameSite=Lax";
  return reply;
}

// Call with mutex_ held. A code issued at 100 for 60 seconds is gone at 160, the same limit that
// Token applies.
void OAuthProvider::ForgetExpiredCodes(double now) {
  std::erase_if(codes_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
}

HttpReply OAuthProvider::RedirectWithCode(const AuthorizeRequest& r, const std::string& playerId) {
  const std::string code = RandomUrlText(32);
  // Done before mutex_ is taken, so token exchanges do not wait for it.
  accounts_.ForgetExpired(now_());
  {
    std::lock_guard lock(mutex_);
    const double now = now_();
    // Old codes are swept whenever a new one is made, so the map needs no timer.
    ForgetExpiredCodes(now);
    // The whole request is kept, because Token compares client, redirect address and challenge
    // with it. The empty token marks the code as unused.
    codes_[code] = Code{r, playerId, now + options_.codeLifetime, {}};
  }
  std::vector<std::pair<std::string, std::string>> query{{"code", code}};
  if (!r.state.empty()) query.emplace_back("state", r.state);
  HttpReply reply(303, "text/plain; charset=utf-8", "");
  // A bare "?" fits, because IsLoopbackRedirect refuses an address that already has a query.
  reply.headers.emplace_back("Location", r.redirectUri + "?" + BuildQuery(query));
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// Every failure of a code's redemption is "invalid_grant", so the answer tells a guesser nothing.
HttpReply OAuthProvider::Token(const HttpRequest& request) {
  const Fields fields = request.FormFields();
  if (Value(fields, "grant_type") != "authorization_code") return OAuthError(400, "unsupported_grant_type");
  const std::string verifier = Value(fields, "code_verifier");
  // Checked before the code is looked up, so a malformed verifier does not use the code up.
  if (verifier.size() < 43 || verifier.size() > 128 || !AllOf(verifier, kUnreserved))
    return OAuthError(400, "invalid_request");
  // Held to the end: finding the code, seeing its token empty and filling it must be one step, or
  // two exchanges at once could both get a token.
  std::lock_guard lock(mutex_);
  const double now = now_();
  const auto found = codes_.find(Value(fields, "code"));
  if (found == codes_.end() || found->second.expiresAt <= now) return OAuthError(400, "invalid_grant");
  Code& code = found->second;
  if (!code.token.empty()) {
    // A code seen twice has leaked: what it gave the first time is taken back too.
    accounts_.Revoke(Grant::AccessToken, code.token);
    // Erased only after the revocation, since `code` refers into this entry.
    codes_.erase(found);
    spdlog::warn("sign-in: a code was used twice; its token is revoked");
    return OAuthError(400, "invalid_grant");
  }
  // The verifier is first seen here; hashing it must give the challenge sent at the start, which
  // ties the exchange to the app that began the sign-in.
  const std::string challenge = PkcePair::ChallengeOf(verifier);
  const bool matches = Value(fields, "client_id") == code.request.clientId &&
                       Value(fields, "redirect_uri") == code.request.redirectUri &&
                       CRYPTO_memcmp(challenge.data(), code.request.challenge.data(), 43) == 0;
  if (!matches) {
    // One mismatch ends the code, so it cannot be tried again with another verifier.
    codes_.erase(found);
    return OAuthError(400, "invalid_grant");
  }
  // The entry stays in the map with its token; that is how a second use within the code's lifetime
  // is recognised.
  code.token = RandomUrlText(32);
  accounts_.Give(Grant::AccessToken, code.token, code.playerId, now + options_.tokenLifetime);
  const std::string token = code.token;
  return Json(200, [&](JsonWriter& w) {
    w.Key("access_token");
    w.String(token);
    w.Key("token_type");
    w.String("Bearer");
    w.Key("expires_in");
    w.Int(static_cast<std::int64_t>(options_.tokenLifetime));
  });
}

// The token is checked before the path, so an unknown path without a valid token answers 401, not
// 404. A token reads the name of its own account only, but the picture of any existing one.
HttpReply OAuthProvider::Graph(const HttpRequest& request, std::string_view path) {
  const auto holder = PlayerOfToken(Bearer(request.authorization));
  if (!holder) {
    HttpReply reply = OAuthError(401, "invalid_token");
    reply.headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    return reply;
  }
  if (path == "me") {
    const auto account = accounts_.Find(*holder);
    if (!account) return OAuthError(404, "not_found");
    return Json(200, [&](JsonWriter& w) {
      w.Key("id");
      w.String(account->id);
      w.Key("name");
      w.String(account->name);
    });
  }
  constexpr std::string_view kPicture = "/picture";
  if (!path.ends_with(kPicture)) return OAuthError(404, "not_found");
  std::string id(path.substr(0, path.size() - kPicture.size()));
  // Both addresses of a player's own picture thus lead to the same id and the same seed.
  if (id == "me") id = *holder;
  if (!accounts_.Find(id)) return OAuthError(404, "not_found");
  // A picture of its own for each player, the same every time.
  const int seed = 100 + static_cast<int>(std::hash<std::string>{}(id) % 900);
  // The remainder is 0 to 899, so the seed lies between 100 and 999.
  return HttpReply(200, "image/png", AssetMaker::ProfilePicture(seed));
}

}  // namespace kp::server
