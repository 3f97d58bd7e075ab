#pragma once
// A SocketIo for tests: no network. A test pushes server events and connected-state changes,
// which reach the handlers at the next Pump() exactly as the real client delivers them, and
// reads what was emitted. Owned by the test.

#include <optional>
#include <string>
#include <vector>

#include "platform/socketio/SocketIo.h"

namespace kp {

class FakeSocketIo : public SocketIo {
 public:
  struct Emitted {
    std::string event;
    std::optional<std::string> payload;  // nullopt: the event carried no argument
    bool operator==(const Emitted&) const = default;
  };

  void Connect(const std::string& url) override;
  void Close() override;
  void Emit(const std::string& event) override;
  void Emit(const std::string& event, const std::string& jsonObject) override;
  void Pump() override;

  // Delivered at the next Pump(), in the order pushed; `argument` empty means none.
  void Push(const std::string& event, const std::string& argument = {});
  // The transport's state as the next Pump() will see it. Connect() does not connect by itself.
  void SetTransportConnected(bool connected);

  std::vector<Emitted> emitted;
  std::string url;
  int connectCalls = 0;
  int closeCalls = 0;
  bool wanted = false;  // between Connect and Close

 private:
  struct Pushed {
    std::string event;
    std::string argument;
  };
  std::vector<Pushed> inbox;
  bool transportConnected = false;
};

}  // namespace kp
