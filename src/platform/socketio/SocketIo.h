#pragma once
// A Socket.IO connection as the game uses it: connect to an address, name events to handle, emit
// events with or without one JSON object, and a connected state. Everything here is called on the
// main thread; handlers run inside Pump(), which the frame loop calls once per frame. Pump() also
// raises the local events "connect" and "disconnect" when the connected state changed since the
// last frame. Owned by whoever opened the connection (the table connection of a scene); it dies
// with its owner and destroying it closes the connection.
//
// Handlers receive the event's first argument as JSON text, empty when the event has none.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kp {

class SocketIo {
 public:
  using Handler = std::function<void(const std::string& argument)>;

  virtual ~SocketIo() = default;

  // From Connect until Close the connection is wanted: a lost connection is opened again by itself.
  virtual void Connect(const std::string& url) = 0;
  virtual void Close() = 0;

  // An event without payload carries no argument at all; `jsonObject` is one JSON object's text.
  virtual void Emit(const std::string& event) = 0;
  virtual void Emit(const std::string& event, const std::string& jsonObject) = 0;

  // The state the last Pump() reported (through "connect" and "disconnect").
  bool IsConnected() const { return connected; }

  virtual void Pump() = 0;

  // Several handlers of one event run in the order they were added.
  void On(const std::string& event, Handler handler);
  void Off(const std::string& event);

 protected:
  // Runs the handlers of `event`; an exception of a handler ends that handler only (logged).
  void Raise(const std::string& event, const std::string& argument);
  // Raises "connect" or "disconnect" when `now` differs from the last reported state.
  void ReportConnected(bool now);

 private:
  std::unordered_map<std::string, std::vector<Handler>> handlers;
  bool connected = false;
};

}  // namespace kp
