// The Engine.IO / Socket.IO packet codec on any frame: a frame that decodes encodes to a frame
// that decodes to the same packet, and encoding that again gives the same frame. The open
// frame's handshake likewise.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/socketio/SocketIoPacket.h"

using namespace kp;

namespace {

bool Same(const SocketIoPacket& a, const SocketIoPacket& b) {
  return a.kind == b.kind && a.nsp == b.nsp && a.name == b.name && a.args == b.args &&
         a.ackId == b.ackId && a.data == b.data && a.handshake.ToJson() == b.handshake.ToJson();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string frame(reinterpret_cast<const char*>(data), size);
  if (auto packet = SocketIoPacket::Decode(frame)) {
    const std::string encoded = packet->Encode();
    const auto again = SocketIoPacket::Decode(encoded);
    fuzz::Check(again.has_value(), "an encoded packet does not decode");
    fuzz::Check(Same(*packet, *again), "decode, encode, decode changes the packet");
    fuzz::Check(again->Encode() == encoded, "encoding a decoded encoding changes it");
  }
  if (auto handshake = EngineIoHandshake::FromJson(frame)) {
    const std::string json = handshake->ToJson();
    const auto again = EngineIoHandshake::FromJson(json);
    fuzz::Check(again.has_value() && again->ToJson() == json, "handshake round trip");
  }
  return 0;
}
