#pragma once
// The social-login service: initialisation, log in and out, the access token, graph requests
// (the player's name, pictures) and the invite dialog. Every callback runs later on the main
// thread. Owned by the Services bundle.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kp {

struct AccessToken {
  std::string userId;
  std::string token;
  std::vector<std::string> permissions;
};

struct SocialLoginResult {
  bool cancelled = false;
  std::string error;  // empty on success
};

struct GraphResult {
  std::string error;               // empty on success
  std::string text;                // the JSON answer
  std::vector<std::uint8_t> image;  // encoded picture, for picture requests
};

class SocialLogin {
 public:
  virtual ~SocialLogin() = default;
  virtual bool IsInitialized() const = 0;
  // `onGameShown(false)` while the service's own screens cover the game, true after.
  virtual void Init(std::function<void()> onInitComplete,
                    std::function<void(bool isGameShown)> onGameShown) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogIn(std::vector<std::string> readPermissions,
                     std::function<void(SocialLoginResult)> done) = 0;
  virtual void LogOut() = 0;
  // The player gave up waiting (the back key): a running LogIn ends through its callback as
  // cancelled; nothing when none runs.
  virtual void CancelLogIn() {}
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<AccessToken> CurrentToken() const = 0;
  virtual void GraphGet(std::string path, std::function<void(GraphResult)> done) = 0;
  virtual void AppRequest(std::string message, std::string filter,
                          std::function<void(std::string result)> done) = 0;
};

}  // namespace kp
