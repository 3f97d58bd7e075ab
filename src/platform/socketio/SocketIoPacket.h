#pragma once
// One text frame of an Engine.IO v4 connection, and the Socket.IO packet a message frame carries.
// Pure values with no I/O: the client and the local game server encode and decode with the same
// functions, so both sides read one definition of the framing. Decode never trusts its input: a
// frame it cannot read is reported as std::nullopt, never as an exception or a crash.
//
// Frames (Engine.IO type digit, then for messages the Socket.IO type digit):
//   "0{...}" open   "1" close   "2" ping   "3" pong   "6" noop
//   "40" / "40{...}" connect    "41" disconnect    "42[...]" event    "44{...}" connect error
// A namespace other than "/" is written "/name," after the Socket.IO type, an ack id as digits
// before the event array.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// The server's handshake, the JSON object of the open frame.
struct EngineIoHandshake {
  std::string sid;
  std::vector<std::string> upgrades;  // [] on a connection that starts as a WebSocket
  std::int64_t pingInterval = 25000;  // milliseconds
  std::int64_t pingTimeout = 20000;   // milliseconds
  std::int64_t maxPayload = 1000000;  // bytes of one frame

  std::string ToJson() const;
  static std::optional<EngineIoHandshake> FromJson(std::string_view json);
};

struct SocketIoPacket {
  enum class Kind {
    Open,          // handshake: the open frame's JSON object
    Close,
    Ping,          // data: an optional probe text
    Pong,
    Noop,
    Connect,       // data: the optional JSON object ({"sid":...} from the server, auth from a client)
    Disconnect,
    Event,         // name and args
    Ack,           // ackId and args
    ConnectError,  // data: the JSON object ({"message":...})
  };

  Kind kind = Kind::Noop;
  std::string nsp = "/";
  std::string name;                // Event: the event name, unescaped
  std::vector<std::string> args;   // Event, Ack: each argument as JSON text, exactly as framed
  std::optional<std::uint64_t> ackId;
  std::string data;                // Ping, Pong, Connect, ConnectError: as described above
  EngineIoHandshake handshake;     // Open

  // The first argument as JSON text, empty when the event carries none.
  const std::string& FirstArgument() const;

  std::string Encode() const;
  static std::optional<SocketIoPacket> Decode(std::string_view frame);

  static SocketIoPacket Open(EngineIoHandshake handshake);
  static SocketIoPacket Close();
  static SocketIoPacket Ping(std::string probe = {});
  static SocketIoPacket Pong(std::string probe = {});
  static SocketIoPacket Connect(std::string json = {});
  static SocketIoPacket Disconnect();
  static SocketIoPacket ConnectError(std::string message);
  // Without argument the event is framed as 42["name"]; `argumentJson` must be one JSON value.
  static SocketIoPacket Event(std::string name);
  static SocketIoPacket Event(std::string name, std::string argumentJson);
};

// The encoded frame of an event, written straight into one string: the sending hot path.
std::string EncodeEvent(std::string_view name, std::string_view argumentJson = {});

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace kp
