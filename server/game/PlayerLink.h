#pragma once
// One connected client as the game sees it. The transport owns the connection and hands the hub
// a shared_ptr per connection; the hub and its tables keep only that shared_ptr (or a weak_ptr)
// and stop using it after OnDisconnect. Every operation is safe to call from any thread, and
// safe to call after the connection has gone (it then does nothing).

#include <string_view>

namespace kp::server {

class PlayerLink {
 public:
  virtual ~PlayerLink() = default;

  // Queues one event with its plain JSON record; the transport encrypts it, wraps it as the
  // member "data" and frames it. Table pushes use the event "tableResponse". An empty
  // plainJson sends the bare event.
  virtual void Send(std::string_view event, std::string_view plainJson) = 0;

  // Ends the connection once what was queued before has been written.
  virtual void Close() = 0;

  // Whether the connection came with a live login session of that player: only then may it
  // take his seat.
  virtual bool ActsFor(std::string_view playerId) const = 0;
};

}  // namespace kp::server
