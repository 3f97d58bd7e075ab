/*
 * Talks to the desktop's notification server over the session bus without blocking. Requests go
 * through Send, which keeps a Call in calls_ until HandleReply or Fail takes it out and runs its
 * callback; signals arrive through the two watches and reach onOpened_ or onClosed_. Replies and
 * signals are dispatched only inside Pump, so it must be called regularly. A null bus_ means there
 * is no connection, at first or after Fail, and requests then fail at once, inside the call.
 */
#include "platform/services/SessionBusNotifier.h"

#include <systemd/sd-bus.h>

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kp {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A flood of signals is handled over several frames rather than stalling one.
constexpr int kMessagesPerPump = 64;

std::string ErrorText(int negativeErrno) { return std::strerror(-negativeErrno); }

std::string ErrorOf(sd_bus_message* reply) {
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  if (!error) return {};
  return std::string(error->name ? error->name : "error") + ": " +
         (error->message ? error->message : "");
}

// A server that reads markup in bodies would take a "<" or "&" of the game's text for it.
std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersand of an entity just written is not escaped again.
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

// The bus calls plain functions; these hand its calls on to the notifier.
struct SessionBusCallbacks {
  using Call = SessionBusNotifier::Call;
  static int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    // userdata is the address of an element of calls_, which is why calls_ is a list: its elements
    // do not move when others come or go.
    Call* call = static_cast<Call*>(userdata);
    call->owner->HandleReply(*call, reply);
    return 0;
  }
  static int OnSignal(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    static_cast<SessionBusNotifier*>(userdata)->HandleSignal(signal);
    return 0;
  }
};

SessionBusNotifier::SessionBusNotifier(const std::string& address,
                                       std::chrono::milliseconds answerTime)
    : answerTime_(answerTime) {
  sd_bus* bus = nullptr;
  int r = sd_bus_new(&bus);
  if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
  // Makes the connection greet the bus daemon, which it must do before other traffic. sd_bus_start
  // does not wait for the answer; Pump checks for it against greetingDeadline_.
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_start(bus);
  if (r < 0) {
    spdlog::info("notifications: no session bus at {} ({})", address, ErrorText(r));
    sd_bus_unref(bus);
    return;
  }
  // Set only once all steps have succeeded, so a failed start leaves the notifier without a bus
  // rather than with a half-made one.
  bus_ = bus;
  greetingDeadline_ = Clock::now() + answerTime_;
  Watch("ActionInvoked");
  Watch("NotificationClosed");
}

SessionBusNotifier::~SessionBusNotifier() {
  // Dropping a slot cancels its call, so requests still waiting are discarded without their
  // callbacks being run.
  for (Call& call : calls_) sd_bus_slot_unref(call.slot);
  for (sd_bus_slot* match : matches_) sd_bus_slot_unref(match);
  sd_bus_close_unref(bus_);
}

void SessionBusNotifier::Watch(const char* member) {
  sd_bus_slot* slot = nullptr;
  const int r = sd_bus_match_signal_async(bus_, &slot, kService, kPath, kInterface, member,
                                          SessionBusCallbacks::OnSignal, nullptr, this);
  // Not fatal: notifications can still be shown, but this signal will not be reported.
  if (r < 0) return spdlog::warn("notifications: cannot watch {} ({})", member, ErrorText(r));
  matches_.push_back(slot);
}

void SessionBusNotifier::AskForServer(std::function<void(bool)> done) {
  if (!bus_) return done(false);
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(bus_, &message, kService, kPath, kInterface,
                                     "GetCapabilities") < 0)
    return done(false);
  Send(message, [this, done = std::move(done)](sd_bus_message* reply, std::string error) {
    if (!reply) {
      spdlog::info("notifications: no notification server ({})", error);
      return done(false);
    }
    char** capabilities = nullptr;
    if (sd_bus_message_read_strv(reply, &capabilities) >= 0 && capabilities) {
      // sd-bus hands over the array and its strings, so each string is freed and then the array. A
      // list that cannot be read still counts as a server, only without markup.
      for (char** c = capabilities; *c; ++c) {
        if (std::strcmp(*c, "body-markup") == 0) bodyMarkup_ = true;
        std::free(*c);
      }
      std::free(capabilities);
    }
    done(true);
  });
}

void SessionBusNotifier::Notify(const std::string& appName, const std::string& summary,
                                const std::string& body, Shown done) {
  if (!bus_) return done(0, "no session bus");
  sd_bus_message* message = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &message, kService, kPath, kInterface, "Notify");
  const std::string shownBody = bodyMarkup_ ? EscapeMarkup(body) : body;
  // The arguments follow the type string: 0 replaces no earlier notification, the icon is empty, 2
  // counts the strings of the one action, the next 0 is an empty hint table, and -1 leaves the
  // display time to the server.
  if (r >= 0)
    r = sd_bus_message_append(message, "susssasa{sv}i", appName.c_str(), 0u, "",
                              summary.c_str(), shownBody.c_str(), 2u, "default", "Open", 0u, -1);
  if (r < 0) {
    sd_bus_message_unref(message);
    return done(0, ErrorText(r));
  }
  Send(message, [done = std::move(done)](sd_bus_message* reply, std::string error) {
    std::uint32_t id = 0;
    if (reply && sd_bus_message_read(reply, "u", &id) < 0) error = "the server's answer has no id";
    done(error.empty() ? id : 0, error);
  });
}

// Takes `message`. An error answer (a timeout included) reaches `done` as a null reply.
void SessionBusNotifier::Send(sd_bus_message* message,
                              std::function<void(sd_bus_message*, std::string)> done) {
  // The entry must exist before the call is made, since its address is the userdata and its slot
  // is filled in.
  Call& call = calls_.emplace_back();
  call.owner = this;
  call.done = std::move(done);
  const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(answerTime_).count();
  const int r = sd_bus_call_async(bus_, &call.slot, message, SessionBusCallbacks::OnReply, &call,
                                  static_cast<std::uint64_t>(usec));
  // A successful call holds its own reference, so this one is released either way.
  sd_bus_message_unref(message);
  if (r >= 0) return;
  // Taken out before pop_back destroys the entry, which is still the last one.
  auto failed = std::move(call.done);
  calls_.pop_back();
  failed(nullptr, ErrorText(r));
}

void SessionBusNotifier::HandleReply(Call& call, sd_bus_message* reply) {
  // The callback is moved out and the entry removed before it runs, because it may send again and
  // change calls_. The reply is only borrowed from the bus for the length of this call.
  auto done = std::move(call.done);
  sd_bus_slot_unref(call.slot);
  calls_.remove_if([&call](const Call& c) { return &c == &call; });
  const std::string error = ErrorOf(reply);
  done(error.empty() ? reply : nullptr, error);
}

void SessionBusNotifier::HandleSignal(sd_bus_message* signal) {
  std::uint32_t id = 0;
  // Both signals begin with the notification's id. The action's name is left unread, as Notify
  // offers just one action.
  if (sd_bus_message_read(signal, "u", &id) < 0) return;
  if (sd_bus_message_is_signal(signal, kInterface, "ActionInvoked")) {
    if (onOpened_) onOpened_(id);
  } else if (onClosed_) {
    onClosed_(id);
  }
}

void SessionBusNotifier::Pump() {
  if (!bus_) return;
  // The deadline matters only until the connection is ready; after that each request has its own
  // timeout.
  if (sd_bus_is_ready(bus_) <= 0 && Clock::now() > greetingDeadline_)
    return Fail("the session bus did not answer");
  for (int i = 0; i < kMessagesPerPump && bus_; ++i) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return Fail("the session bus went away (" + ErrorText(r) + ")");
    if (r == 0) break;
  }
}

void SessionBusNotifier::Fail(const std::string& why) {
  spdlog::warn("notifications: {}", why);
  // Moved to a local list, whose elements keep their addresses, so that callbacks can run last,
  // when bus_ is already null. One that calls Notify again then gets an immediate failure and
  // cannot disturb this loop.
  std::list<Call> waiting = std::move(calls_);
  calls_.clear();
  for (Call& call : waiting) sd_bus_slot_unref(call.slot);
  for (sd_bus_slot* match : matches_) sd_bus_slot_unref(match);
  matches_.clear();
  bus_ = sd_bus_close_unref(bus_);
  for (Call& call : waiting) call.done(nullptr, why);
}

}  // namespace kp
