#pragma once
// What every connection of the listener needs, owned by the GameServer and outliving every
// connection's handlers (the server stops its threads before it lets any of this go). It also
// keeps a weak list of the live table sockets so that a stop can close them all.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/transport/HttpExchange.h"

namespace kp {
class EncDec;
}

namespace kp::server {

class TableHub;
class PlayerLink;
class ConnectionLimits;
class StaticFiles;

struct EngineIoOptions {
  std::int64_t pingInterval = 25000;    // ms
  std::int64_t pingTimeout = 20000;     // ms
  std::int64_t connectTimeout = 45000;  // ms
  std::int64_t maxPayload = 1000000;    // bytes
  std::int64_t sendQueueLimit = 512 * 1024;  // bytes waiting to be written to one socket
  std::int64_t maxPingProbe = 64;       // bytes of a client ping's data, which is echoed back
  std::int64_t handshakeTimeout = 10000;  // ms for the TLS handshake of a new connection
  // Load measurements: every event object also carries "sentNs", the steady clock's reading
  // (CLOCK_MONOTONIC, shared by every process of the machine) when the push was handed over.
  bool stampPushes = false;
};

struct TransportContext {
  const EncDec& cipher;
  TableHub& hub;
  const StaticFiles& pictures;
  std::function<HttpReply(const HttpRequest&)> rest;
  EngineIoOptions engineIo;
  ConnectionLimits& limits;
  // The login session cookie's name, and the player whose live session a token is.
  std::string sessionCookie;
  std::function<std::optional<std::string>(std::string_view token)> sessionPlayer;

  void Register(std::weak_ptr<PlayerLink> link) {
    std::lock_guard lock(mutex);
    std::erase_if(links, [](auto& l) { return l.expired(); });
    links.push_back(std::move(link));
  }
  std::vector<std::shared_ptr<PlayerLink>> LiveLinks() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<PlayerLink>> live;
    for (auto& l : links)
      if (auto p = l.lock()) live.push_back(std::move(p));
    return live;
  }

  std::mutex mutex;
  std::vector<std::weak_ptr<PlayerLink>> links;
};

}  // namespace kp::server
