#pragma once
// The social login of a desktop: OAuth 2.0's authorisation code with PKCE and a loopback
// redirect, as desktop apps sign in. LogIn opens the provider's sign-in page in the system
// browser with a fresh state and S256 challenge and waits once, on a free 127.0.0.1 port, for
// the browser to come back; the state is checked, the code is exchanged with the verifier for an
// access token over HTTPS, and the token's own graph request "/me" names the player. Graph
// requests carry the token in the Authorization header. Nothing of the code, state, verifier or
// token is ever logged.
//
// Every attempt ends through its callback, once: logged in; cancelled (the player refused at the
// provider, went back in the game, or no redirect came before the deadline: a closed browser); or an error (a wrong or
// missing state or code, the provider's error, a refused exchange, no identity). The listener
// is closed in every case. A LogIn or LogOut while an attempt runs abandons it without calling
// it back: its caller has moved on. Callbacks run inside the engine's pump phase or the Http's
// Pump(), on the main thread, never inside the call that started them.
//
// Owned by the Services bundle; the engine, the Http and the browser outlive it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Subscription.h"
#include "platform/http/Http.h"
#include "platform/crypto/PkcePair.h"
#include "platform/services/SocialLogin.h"

namespace kp {

class Browser;
class Engine;
class LoopbackRedirectListener;

struct OAuthSettings {
  std::string authorizeAddress;  // the provider's sign-in page
  std::string tokenAddress;      // where a code is exchanged for a token
  std::string graphAddress;      // graph paths ("/me", "/ID/picture") follow it
  std::string clientId;
  double redirectSeconds = 120;  // how long the browser may take before the attempt is given up
};

class OAuthSocialLogin final : public SocialLogin {
 public:
  static constexpr const char* kRedirectPath = "/signed-in";

  OAuthSocialLogin(Engine& engine, Http& http, Browser& browser, OAuthSettings settings);
  ~OAuthSocialLogin() override;

  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onGameShown) override;
  void ActivateApp() override {}
  void LogIn(std::vector<std::string> readPermissions,
             std::function<void(SocialLoginResult)> done) override;
  void LogOut() override;
  void CancelLogIn() override;
  bool IsLoggedIn() const override { return token_.has_value(); }
  std::optional<AccessToken> CurrentToken() const override { return token_; }
  void GraphGet(std::string path, std::function<void(GraphResult)> done) override;
  void AppRequest(std::string message, std::string filter,
                  std::function<void(std::string)> done) override;

  // The port of the running attempt's listener; 0 when none listens.
  unsigned short ListeningPort() const;

 private:
  struct Attempt {
    std::string state;
    PkcePair pkce;
    std::string redirectUri;
    std::vector<std::string> permissions;
    std::unique_ptr<LoopbackRedirectListener> listener;
    std::function<void(SocialLoginResult)> done;
    HttpRequestId request = 0;
    std::optional<SocialLoginResult> endAtNextPump;  // failed to start, or cancelled
  };

  void Pump();
  void Abandon();
  void OnRedirect();
  void OnTokenAnswer(const HttpResult& result);
  void OnIdentity(const std::string& accessToken, const HttpResult& result);
  void End(SocialLoginResult result);
  std::string AuthorizeAddress(const Attempt& attempt) const;

  Engine& engine_;
  Http& http_;
  Browser& browser_;
  OAuthSettings settings_;
  Subscription pump_;
  bool initialized_ = false;
  std::function<void()> pendingInit_;
  std::unique_ptr<Attempt> attempt_;
  std::optional<AccessToken> token_;
};

}  // namespace kp
