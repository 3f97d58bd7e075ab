#pragma once
// Desktop notifications through the notification server of a D-Bus session bus
// (org.freedesktop.Notifications): whether a server answers, showing one, and the user opening
// one. All of the program's bus traffic lives here.
//
// Nothing waits: requests are queued and sent, and answers and signals handled, by Pump(),
// which the owner calls once a frame on the main thread; every callback runs inside Pump().
// A bus that cannot be reached, breaks, or does not finish its greeting within a few seconds
// fails every waiting request (their callbacks run once with an error) and leaves the notifier
// disconnected for good. Owned by the push service; its callbacks die with it, unrun.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

namespace kp {

class SessionBusNotifier {
 public:
  using Clock = std::chrono::steady_clock;
  // `done(id, error)`: the server's id of the shown notification, or 0 and why not.
  using Shown = std::function<void(std::uint32_t id, std::string error)>;

  // Connects to the bus at `address` (a D-Bus address such as "unix:path=/run/user/1000/bus").
  // `answerTime`: how long the bus's greeting, and then each request, may take.
  SessionBusNotifier(const std::string& address, std::chrono::milliseconds answerTime);
  ~SessionBusNotifier();
  SessionBusNotifier(const SessionBusNotifier&) = delete;
  SessionBusNotifier& operator=(const SessionBusNotifier&) = delete;

  bool Connected() const { return bus_ != nullptr; }

  // `done(true)` once a notification server answers for its capabilities, false when none does.
  void AskForServer(std::function<void(bool answered)> done);
  // Shows a notification whose click ("default" action) the server reports.
  void Notify(const std::string& appName, const std::string& summary, const std::string& body,
              Shown done);
  // The user opened notification `id`, or it went away (closed, expired).
  void OnOpened(std::function<void(std::uint32_t id)> fn) { onOpened_ = std::move(fn); }
  void OnClosed(std::function<void(std::uint32_t id)> fn) { onClosed_ = std::move(fn); }

  // Sends what is queued and handles what has arrived, without waiting.
  void Pump();

 private:
  struct Call {
    SessionBusNotifier* owner = nullptr;
    sd_bus_slot* slot = nullptr;
    std::function<void(sd_bus_message* reply, std::string error)> done;
  };

  void Send(sd_bus_message* message, std::function<void(sd_bus_message*, std::string)> done);
  void Watch(const char* member);
  void Fail(const std::string& why);
  void HandleReply(Call& call, sd_bus_message* reply);
  void HandleSignal(sd_bus_message* signal);
  friend struct SessionBusCallbacks;

  sd_bus* bus_ = nullptr;
  std::list<Call> calls_;
  std::list<sd_bus_slot*> matches_;
  std::chrono::milliseconds answerTime_;
  Clock::time_point greetingDeadline_;
  bool bodyMarkup_ = false;  // the server reads markup in bodies
  std::function<void(std::uint32_t)> onOpened_;
  std::function<void(std::uint32_t)> onClosed_;
};

}  // namespace kp
