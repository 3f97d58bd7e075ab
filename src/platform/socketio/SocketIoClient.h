#pragma once
// The Socket.IO client over a secure WebSocket (Engine.IO v4, WebSocket transport only). The
// network runs on one thread of its own; frames and connected-state changes cross to the main
// thread through one locked inbox that Pump() drains. The inbox holds at most
// `inboxEvents` events: when the main thread falls that far behind, the network thread stops
// reading until Pump() has taken them, so the kernel's buffers push back on the server instead
// of memory growing here; nothing is dropped. While a connection is wanted it reconnects
// by itself with backoff. TLS is always verified (the system's store plus an optional CA file,
// host name checked). Emits made while the connection is down are dropped (logged), never held
// for the next connection. Close() returns at once; the destructor stops the network thread and
// joins it.
//
// A server whose certificate fails verification is not tried again: the connection is no longer
// wanted and the local event "certificate_error" is raised once, its argument the reason as a
// JSON string. The open packet's ping interval and timeout are held to sane bounds, so a hostile
// server cannot make the ping deadline overflow or vanish.

#include <chrono>
#include <memory>
#include <string>

#include "platform/socketio/SocketIo.h"
#include "platform/socketio/SocketIoPacket.h"

namespace kp {

struct SocketIoSettings {
  std::string caFile;  // trusted in addition to the system's store; empty for none
  std::chrono::milliseconds reconnectDelay{1000};
  std::chrono::milliseconds reconnectDelayMax{5000};
  double randomization = 0.5;
  std::chrono::milliseconds connectTimeout{20000};
  std::size_t inboxEvents = 256;
  // The Cookie header of every WebSocket upgrade (the login session, as the REST requests carry
  // it); empty sends none.
  std::string cookie = {};
};

class SocketIoClient : public SocketIo {
 public:
  static constexpr const char* kCertificateError = "certificate_error";
  static constexpr std::chrono::milliseconds kShortestPingTime{100};
  static constexpr std::chrono::milliseconds kLongestPingTime{std::chrono::minutes(10)};
  // How long the client waits for the server's next ping, from the open packet's times.
  static std::chrono::milliseconds PingDeadline(const EngineIoHandshake& handshake);

  explicit SocketIoClient(SocketIoSettings settings = {});
  ~SocketIoClient() override;
  SocketIoClient(const SocketIoClient&) = delete;
  SocketIoClient& operator=(const SocketIoClient&) = delete;

  // `url`: "wss://host:port/path?query". Throws std::invalid_argument for another form.
  void Connect(const std::string& url) override;
  void Close() override;
  void Emit(const std::string& event) override;
  void Emit(const std::string& event, const std::string& jsonObject) override;
  void Pump() override;

  // Events read from the network that Pump() has not taken yet, and whether the network thread
  // waits for Pump() to make room: what a lagging frame holds in memory.
  std::size_t QueuedEvents() const;
  bool WaitsForRoom() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace kp
