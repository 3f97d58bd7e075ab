#pragma once
// What the listener lets in: connections in total and per peer address, and the bytes waiting
// to be written over every table socket together. Past a cap the newest connection is the one
// refused (or, for queued bytes, the socket whose frame does not fit is ended), so whoever is
// already playing keeps playing. Owned by the GameServer beside the TransportContext; safe from
// any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kp::server {

struct ConnectionCaps {
  std::int64_t maxConnections = 4000;       // TLS connections at one time, REST and sockets
  std::int64_t maxPerAddress = 200;         // from one peer address
  std::int64_t totalQueueLimit = 256 << 20;  // bytes waiting to be written, every socket together
};

class ConnectionLimits {
 public:
  explicit ConnectionLimits(ConnectionCaps caps) : caps_(caps) {}

  // A place taken by one connection until the last copy goes; null, with `refusal` saying
  // which cap, when there is none.
  std::shared_ptr<void> Admit(const std::string& address, std::string& refusal);

  // Reserves room for `bytes` more queued bytes; false (and nothing reserved) past the cap.
  bool ReserveQueued(std::size_t bytes);
  void ReleaseQueued(std::size_t bytes);

  std::int64_t Connections() const;
  std::int64_t QueuedBytes() const;
  const ConnectionCaps& Caps() const { return caps_; }

 private:
  void Release(const std::string& address);

  ConnectionCaps caps_;
  mutable std::mutex mutex_;
  std::int64_t connections_ = 0;
  std::map<std::string, std::int64_t> perAddress_;
  std::int64_t queued_ = 0;
};

}  // namespace kp::server
