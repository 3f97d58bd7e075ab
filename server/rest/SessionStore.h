#pragma once
// The login sessions of the server: "onUserLogin" starts one for an account on a device and the
// answer carries its token as a cookie; every later request that acts for an account must come
// with a live session of that account. A token is 256 random bits; only the server's memory
// holds it, so a restart ends every session and the players log in again.
//
// A login ends the account's earlier sessions: one from the same device is rotated away (its
// token is simply forgotten); one from another device is superseded. A superseded session may
// still ask which device the account was last logged in from (the account check that tells the
// first device it was logged in elsewhere) and nothing else; `onSuperseded` hears of it so the
// table sockets opened with it can be closed. Sessions also end `lifetime` seconds after their
// login. Safe to call from any thread; `onSuperseded` runs without the store's lock held.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp::server {

struct LoginSession {
  std::string playerId;
  std::string deviceId;
  double expiresAt = 0;     // on the store's clock
  bool superseded = false;  // a later login from another device ended it
};

class SessionStore {
 public:
  // The cookie's name: "__Host-" makes a browser-like client keep it only from a secure origin,
  // for the whole host and no other.
  static constexpr std::string_view kCookieName = "__Host-session";

  // `now` gives seconds; `lifetime` is how long a session lasts after its login.
  SessionStore(std::function<double()> now, double lifetime);

  // A new session for the account on that device, ending the account's earlier ones.
  std::string Start(std::string_view playerId, std::string_view deviceId);
  // The session of a token, while it lasts (superseded ones included: the caller decides).
  std::optional<LoginSession> Find(std::string_view token);
  // The player a token acts for: a live session that no later login has ended.
  std::optional<std::string> PlayerOf(std::string_view token);

  // The Set-Cookie header that hands a token to the client.
  std::string SetCookieHeader(std::string_view token) const;

  std::function<void(const std::string& token)> onSuperseded;

 private:
  void Forget(std::map<std::string, LoginSession, std::less<>>::iterator session);
  void ForgetExpiredLocked(double now);

  std::function<double()> now_;
  const double lifetime_;
  std::mutex mutex_;
  std::map<std::string, LoginSession, std::less<>> sessions_;
  std::map<std::string, std::vector<std::string>, std::less<>> tokensOf_;  // by player
  std::size_t sweepAt_ = 1024;  // sessions held when expired ones are next looked for
};

}  // namespace kp::server
