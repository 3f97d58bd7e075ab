#include "platform/socketio/SocketIo.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace kp {

void SocketIo::On(const std::string& event, Handler handler) {
  handlers[event].push_back(std::move(handler));
}

void SocketIo::Off(const std::string& event) { handlers.erase(event); }

void SocketIo::Raise(const std::string& event, const std::string& argument) {
  // A handler may add or remove handlers: look the list up again before each call, and call a
  // copy of the handler so that removing it meanwhile is harmless.
  for (std::size_t i = 0;; ++i) {
    const auto found = handlers.find(event);
    if (found == handlers.end() || i >= found->second.size()) return;
    const Handler handler = found->second[i];
    try {
      handler(argument);
    } catch (const std::exception& e) {
      spdlog::error("socket.io handler of \"{}\" failed: {}", event, e.what());
    }
  }
}

void SocketIo::ReportConnected(bool now) {
  if (now == connected) return;
  connected = now;
  Raise(now ? "connect" : "disconnect", {});
}

}  // namespace kp
