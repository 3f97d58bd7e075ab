/*
 * Records connects, closes and emits for a test to read, and holds pushed events and the transport
 * state until Pump.
 */
#include "platform/socketio/FakeSocketIo.h"

namespace kp {

void FakeSocketIo::Connect(const std::string& address) {
  url = address;
  ++connectCalls;
  wanted = true;
}

void FakeSocketIo::Close() {
  ++closeCalls;
  wanted = false;
  transportConnected = false;
}

void FakeSocketIo::Emit(const std::string& event) { emitted.push_back({event, std::nullopt}); }

void FakeSocketIo::Emit(const std::string& event, const std::string& jsonObject) {
  emitted.push_back({event, jsonObject});
}

void FakeSocketIo::Push(const std::string& event, const std::string& argument) {
  inbox.push_back({event, argument});
}

void FakeSocketIo::SetTransportConnected(bool connected) { transportConnected = connected; }

void FakeSocketIo::Pump() {
  // The state goes first, so "connect" handlers run before the events pushed with it.
  ReportConnected(transportConnected);
  // Taken out before the loop: an event pushed by a handler waits for the next Pump.
  auto batch = std::move(inbox);
  inbox.clear();
  for (const auto& pushed : batch) Raise(pushed.event, pushed.argument);
}

}  // namespace kp
