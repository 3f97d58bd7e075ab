#pragma once
// The Socket.IO client over a secure WebSocket (Engine.IO v4, WebSocket transport only). The
// network runs on one thread of its own; frames and connected-state changes cross to the main
// thread through one locked inbox that Pump() drains. While a connection is wanted it reconnects
// by itself with backoff. TLS is always verified (the system's store plus an optional CA file,
// host name checked). Emits made while the connection is down wait and go out, in order, once it
// is up again. Close() returns at once; the destructor stops the network thread and joins it.

#include <chrono>
#include <memory>
#include <string>

#include "platform/socketio/SocketIo.h"

namespace kp {

struct SocketIoSettings {
  std::string caFile;  // trusted in addition to the system's store; empty for none
  std::chrono::milliseconds reconnectDelay{1000};
  std::chrono::milliseconds reconnectDelayMax{5000};
  double randomization = 0.5;
  std::chrono::milliseconds connectTimeout{20000};
  // The Cookie header of every WebSocket upgrade (the login session, as the REST requests carry
  // it); empty sends none.
  std::string cookie = {};
};

class SocketIoClient : public SocketIo {
 public:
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace kp
