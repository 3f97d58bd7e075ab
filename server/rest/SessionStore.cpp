/*
 * Keeps login sessions in memory as two maps under one mutex: sessions by token, and each player's
 * list of tokens. Start adds to both and Forget removes from both, so a listed token always has
 * its session. Expired sessions go when a lookup meets them or when Start sweeps a grown store.
 */
#include "server/rest/SessionStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kp::server {

namespace {

// 32 random bytes as unpadded Base64url: 43 characters, all of them allowed in a cookie value.
std::string RandomToken() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // The 33rd byte stays zero so the bytes split into eleven groups of three, giving 44 letters,
  // the last of which holds padding alone.
  unsigned char bytes[33] = {};
  if (RAND_bytes(bytes, 32) != 1) throw std::runtime_error("no random bytes");
  std::string token;
  for (int i = 0; i < 33; i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) token.push_back(kAlphabet[(group >> shift) & 63]);
  }
  token.resize(43);  // 256 bits in 6-bit letters; the rest came from the zero padding byte
  return token;
}

}  // namespace

SessionStore::SessionStore(std::function<double()> now, double lifetime)
    : now_(std::move(now)), lifetime_(lifetime) {}

std::string SessionStore::Start(std::string_view playerId, std::string_view deviceId) {
  std::vector<std::string> superseded;
  std::string token = RandomToken();
  {
    std::lock_guard lock(mutex_);
    const double now = now_();
    // The threshold follows what survives a sweep: 900 left puts the next at 1800, 400 left at
    // 1024.
    if (sessions_.size() >= sweepAt_) {
      ForgetExpiredLocked(now);
      sweepAt_ = std::max<std::size_t>(1024, sessions_.size() * 2);
    }
    if (auto own = tokensOf_.find(playerId); own != tokensOf_.end()) {
      // Walks a copy, because Forget erases from this player's list and drops the list once it is
      // empty.
      for (const auto& earlier : std::vector<std::string>(own->second)) {
        auto session = sessions_.find(earlier);
        if (session->second.deviceId == deviceId) {
          Forget(session);
        } else if (!session->second.superseded) {
          session->second.superseded = true;
          superseded.push_back(earlier);
        }
      }
    }
    sessions_.emplace(token, LoginSession{std::string(playerId), std::string(deviceId),
                                          now + lifetime_, false});
    tokensOf_[std::string(playerId)].push_back(token);
  }
  // Runs after the lock is released: the mutex is not recursive, so a callback that came back to
  // the store would otherwise deadlock.
  if (onSuperseded)
    for (const auto& ended : superseded) onSuperseded(ended);
  return token;
}

std::optional<LoginSession> SessionStore::Find(std::string_view token) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(token);
  if (found == sessions_.end()) return std::nullopt;
  // The end is exclusive: a login at 1000 with a lifetime of 600 is gone at 1600.
  if (found->second.expiresAt <= now_()) {
    Forget(found);
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> SessionStore::PlayerOf(std::string_view token) {
  auto session = Find(token);
  if (!session || session->superseded) return std::nullopt;
  return session->playerId;
}

std::string SessionStore::SetCookieHeader(std::string_view token) const {
  const auto maxAge = static_cast<long long>(std::floor(lifetime_));
  return std::string(kCookieName) + "=" + std::string(token) + "; Max-Age=" +
         std::to_string(maxAge) + "; Path=/; Secure; HttpOnly; SameSite=Strict";
}

// Needs the lock held. The token list goes first because it is found through the session, which
// the last line destroys.
void SessionStore::Forget(std::map<std::string, LoginSession, std::less<>>::iterator session) {
  auto own = tokensOf_.find(session->second.playerId);
  std::erase(own->second, session->first);
  if (own->second.empty()) tokensOf_.erase(own);
  sessions_.erase(session);
}

void SessionStore::ForgetExpiredLocked(double now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // Taken before Forget, which invalidates the iterator it is given.
    auto next = std::next(it);
    if (it->second.expiresAt <= now) Forget(it);
    it = next;
  }
}

}  // namespace kp::server
