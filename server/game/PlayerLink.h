#pragma once
// One connected client as the game sees it. The transport owns the connection and hands the hub
// a shared_ptr per connection; the hub and its tables keep only that shared_ptr (or a weak_ptr)
// and stop using it after OnDisconnect. Every operation is safe to call from any thread, and
// safe to call after the connection has gone (it then does nothing).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kp::server {

// One push that several links send alike (a table event to every seat): its wire bytes are made
// by the first link that sends it and shared by the others, so a broadcast is encrypted,
// quoted and framed once. Immutable once made; safe to share across threads.
class SharedPush {
 public:
  SharedPush(std::string event, std::string plainJson)
      : event_(std::move(event)), plainJson_(std::move(plainJson)) {}

  const std::string& Event() const { return event_; }
  const std::string& PlainJson() const { return plainJson_; }

  // The bytes `make` gives the first time; the same bytes to every later caller. All the links
  // that share a push belong to one transport, so they would all make the same bytes.
  // (Not std::call_once: its first call, which is every push's, ends in a futex system call.)
  std::shared_ptr<const std::string> Wire(const std::function<std::string()>& make) const {
    if (made_.load(std::memory_order_acquire)) return wire_;
    std::lock_guard lock(making_);
    if (!made_.load(std::memory_order_relaxed)) {
      wire_ = std::make_shared<const std::string>(make());
      made_.store(true, std::memory_order_release);
    }
    return wire_;
  }

 private:
  std::string event_;
  std::string plainJson_;
  mutable std::mutex making_;
  mutable std::atomic<bool> made_{false};
  mutable std::shared_ptr<const std::string> wire_;
};

class PlayerLink {
 public:
  virtual ~PlayerLink() = default;

  // Queues one event with its plain JSON record; the transport encrypts it, wraps it as the
  // member "data" and frames it. Table pushes use the event "tableResponse". An empty
  // plainJson sends the bare event.
  virtual void Send(std::string_view event, std::string_view plainJson) = 0;

  // The same for a push that other links send too; a link that cannot share sends it alone.
  virtual void SendShared(const std::shared_ptr<const SharedPush>& push) {
    Send(push->Event(), push->PlainJson());
  }

  // Ends the connection once what was queued before has been written.
  virtual void Close() = 0;

  // Between Hold and its Release what is sent waits, and then leaves together (one write where
  // the transport can): a table holds the links it pushes to for one step, whose pushes to one
  // client would otherwise each be a write of their own. Holds nest; every Hold is released.
  virtual void Hold() {}
  virtual void Release() {}

  // Whether the connection came with a live login session of that player: only then may it
  // take his seat.
  virtual bool ActsFor(std::string_view playerId) const = 0;
};

}  // namespace kp::server
