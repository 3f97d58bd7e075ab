#pragma once
// The server as the social network of its own clients: OAuth 2.0's authorisation code with PKCE
// for desktop apps that wait on a loopback redirect (RFC 6749, 7636, 8252), under "/oauth/":
//   GET  /oauth/authorize?response_type=code&client_id&redirect_uri&state&code_challenge
//        &code_challenge_method=S256&scope   the sign-in page: the player types a display name
//   POST /oauth/authorize   that form: a new account, a one-time code, 303 to the redirect URI
//                           with code and state; the browser is remembered by a cookie, so its
//                           next GET of the page goes straight back with a code
//   POST /oauth/token       grant_type=authorization_code&code&redirect_uri&client_id
//                           &code_verifier   {"access_token","token_type":"Bearer","expires_in"}
//   GET  /oauth/graph/me    {"id","name"}        (Authorization: Bearer TOKEN)
//   GET  /oauth/graph/me/picture, /oauth/graph/ID/picture   a PNG of the player
// Only the configured client id is served, and only a loopback redirect URI (http, 127.0.0.1
// or [::1], with a port), matched exactly at the exchange; a code lasts `codeLifetime` seconds
// and works once (a second try also takes back the token the first one got). A typed name never
// enters an existing account: every sign-in through the form is a new account, and only the
// browser that made it is let back in. Safe to run on several threads at once.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/transport/HttpExchange.h"

namespace kp::server {

class SocialAccounts;

struct OAuthProviderOptions {
  std::string clientId;
  double codeLifetime = 60;                 // s
  double tokenLifetime = 3600;              // s
  double browserLifetime = 30 * 86400.0;    // s a browser stays remembered
};

class OAuthProvider {
 public:
  static constexpr std::string_view kBrowserCookie = "__Host-signed-in";

  // `now` gives seconds on a clock that survives restarts.
  OAuthProvider(SocialAccounts& accounts, std::function<double()> now, OAuthProviderOptions options);

  static bool Handles(std::string_view path) { return path.starts_with("/oauth/"); }
  HttpReply Answer(const HttpRequest& request);

  // The social id an access token was issued for, while it lasts.
  std::optional<std::string> PlayerOfToken(std::string_view token);

  // Characters of a typed name; in bytes it stays within what "onUserLogin" keeps (64).
  static constexpr std::size_t kMaxName = 16;

 private:
  struct AuthorizeRequest {
    std::string clientId, redirectUri, state, challenge, scope;
  };
  struct Code {
    AuthorizeRequest request;
    std::string playerId;
    double expiresAt = 0;
    std::string token;  // the token it was exchanged for, once it was
  };

  HttpReply SignInPage(const HttpRequest& request);
  HttpReply SignIn(const HttpRequest& request);
  HttpReply Token(const HttpRequest& request);
  HttpReply Graph(const HttpRequest& request, std::string_view path);
  // Throws the error reply for a request that cannot be served.
  AuthorizeRequest ReadAuthorize(const std::map<std::string, std::string, std::less<>>& fields) const;
  HttpReply RedirectWithCode(const AuthorizeRequest& request, const std::string& playerId);
  std::string Page(const AuthorizeRequest& request, std::string_view problem) const;
  void ForgetExpiredCodes(double now);

  SocialAccounts& accounts_;
  std::function<double()> now_;
  OAuthProviderOptions options_;
  std::mutex mutex_;
  std::map<std::string, Code, std::less<>> codes_;
};

}  // namespace kp::server
