// Push notifications on a desktop, from the global state's start-up to the toast of an opened
// notification, against a private session bus (a dbus-daemon this test starts) and a small
// notification server written here with the same library; and without any bus, where what
// would have been shown is recorded in the data folder.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backend/BackendFixture.h"
#include "platform/json/JsonValue.h"
#include "platform/services/DesktopPushNotifications.h"
#include "support/ChildProcess.h"

namespace kp::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Toasted compares whole strings, so these must match the shown texts to the letter.
constexpr const char* kThanks = "Thanks for accepting notifications!";
constexpr const char* kNotAccepted =
    "Notifications not accepted. You can turn them on later under your device settings.";
constexpr const char* kReminder = "Your bonus is ready. Click here to claim it.";
// Several tests schedule for 14400 seconds later, which is four hours: 06:52:31 on the same day.
constexpr std::time_t kClaimedAt = 1797562351;  // Friday, 18 December 2026 02:52:31 UTC

// A session bus of the test's own. Its configuration names no service folder, so nothing on
// this machine is started for a name nobody owns.
class PrivateBus {
 public:
  // Returns once the daemon has printed its address, so a client can connect straight away; throws
  // if no such line comes within ten seconds.
  explicit PrivateBus(const fs::path& folder) {
    const fs::path config = folder / "bus.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // The configuration lets the daemon pick its own socket under /tmp, so the address has to be
    // learned from its output. With --nofork it stays the direct child, the process that Stop
    // ends.
    daemon_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        {"dbus-daemon", "--config-file=" + config.string(), "--print-address", "--nofork"},
        {},
        folder / "dbus-daemon.log"});
    const auto line = daemon_->WaitForLine(
        [](const std::string& l) { return l.rfind("unix:", 0) == 0; }, 10s);
    if (!line) throw std::runtime_error("dbus-daemon gave no address");
    address = *line;
  }
  // Ends the daemon while this object lives on, so that a test can lose its bus midway; address
  // keeps its old value.
  void Stop() { daemon_->Stop(); }

  std::string address;

 private:
  std::unique_ptr<ChildProcess> daemon_;
};

// The notification server's side of the bus, as a desktop's notification daemon plays it.
class FakeNotificationServer {
 public:
  // What one Notify call carried, copied out of the message. actions is a flat list of pairs, key
  // then label, as in "default", "Open".
  struct Received {
    std::uint32_t id;
    std::string appName, summary, body;
    std::vector<std::string> actions;
  };

  // Connects and takes the well-known name. Any failing step throws, so a test does not go on with
  // half a server.
  explicit FakeNotificationServer(const std::string& address, bool readsMarkup = false)
      : readsMarkup_(readsMarkup) {
    Check(sd_bus_new(&bus_));
    Check(sd_bus_set_address(bus_, address.c_str()));
    // Makes sd-bus register with the daemon on start, without which the connection could not own a
    // name.
    Check(sd_bus_set_bus_client(bus_, 1));
    Check(sd_bus_start(bus_));
    // The handler is in place before the name is requested, so the first call sent to that name
    // already finds it.
    Check(sd_bus_add_object(bus_, &object_, kPath, OnCall, this));
    Check(sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0));
  }
  // The slot goes first, which unregisters OnCall while the connection is still open; then
  // anything still queued is sent before the connection closes.
  ~FakeNotificationServer() {
    sd_bus_slot_unref(object_);
    sd_bus_flush_close_unref(bus_);
  }

  // sd_bus_process handles at most one step per call and returns a positive number while there was
  // something to do. Zero and errors both end the loop, so a lost bus does not throw here. The
  // server has no thread of its own and answers only when pumped.
  void Pump() {
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
  }
  int Fd() const { return sd_bus_get_fd(bus_); }
  // Emits the signal a desktop sends when a notification's default action is chosen. It carries
  // just the id and the action key, so the receiver must remember which text belongs to the id.
  void Click(std::uint32_t id) {
    Check(sd_bus_emit_signal(bus_, kPath, kInterface, "ActionInvoked", "us", id, "default"));
  }

  std::vector<Received> received;

 private:
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  // sd-bus calls report failure as a negative errno, which is turned into an exception with its
  // text.
  static void Check(int r) {
    if (r < 0) throw std::runtime_error(std::string("fake notification server: ") + std::strerror(-r));
  }
  // Static because sd-bus takes a plain function pointer; userdata is the this given at
  // registration. Returning 0 leaves a call unhandled, a negative value becomes an error reply.
  static int OnCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<FakeNotificationServer*>(userdata);
    // The number after the "as" signature is the count of strings that follow and must agree with
    // them, as nothing else tells the variadic call where the array ends.
    if (sd_bus_message_is_method_call(call, kInterface, "GetCapabilities"))
      return self.readsMarkup_
                 ? sd_bus_reply_method_return(call, "as", 3u, "body", "actions", "body-markup")
                 : sd_bus_reply_method_return(call, "as", 2u, "body", "actions");
    if (!sd_bus_message_is_method_call(call, kInterface, "Notify")) return 0;
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    char** actions = nullptr;
    // Reads the application name, the replaced id, the icon, the summary and the body, then the
    // action list; the arguments after these are not needed and stay unread. The strings point
    // into the message, whereas the action list is allocated for the caller.
    if (sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body) < 0 ||
        sd_bus_message_read_strv(call, &actions) < 0)
      return -EINVAL;
    // Ids count from 1, because the notification specification does not allow 0 as an id.
    Received r{static_cast<std::uint32_t>(self.received.size() + 1), app, summary, body, {}};
    // Copies and frees each action in turn, then the array itself. An empty list may come as a
    // null pointer, which the condition covers.
    for (char** a = actions; a && *a; ++a) {
      r.actions.emplace_back(*a);
      std::free(*a);
    }
    std::free(actions);
    self.received.push_back(r);
    return sd_bus_reply_method_return(call, "u", r.id);
  }

  bool readsMarkup_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* object_ = nullptr;
};

// Builds the JSON for one post. An empty sendAfter leaves the member out, so the notification is
// due at once. The arguments are pasted in unescaped and must hold no quotes or backslashes.
std::string Reminder(const std::string& subscriptionId, const std::string& sendAfter) {
  return R"({"contents":{"en":")" + std::string(kReminder) + R"("},"include_player_ids":[")" +
         subscriptionId + R"("])" + (sendAfter.empty() ? "" : R"(,"send_after":")" + sendAfter + "\"") +
         "}";
}

// Writes the time in UTC with no zone in the text, so the reading side must also take it as UTC.
// Day and month names follow the C locale setting, which is English unless the program changes it.
std::string SendAfter(std::time_t at) {
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%A, %d %B %Y %H:%M:%S", &utc);
  return text;
}

// A file that does not exist gives no lines, so a test can poll for the first record before the
// file is there.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The global state with the desktop's push service in place of the fake one.
class DesktopPushTest : public BackendFixture {
 protected:
  // Call this before gm->Start() or desktopPush->Start(). The service belongs to fakes->services;
  // desktopPush is a plain pointer to it, valid until the service is reset or replaced by another
  // call. The clock lambda reads wallClock at each call, so a test moves time by assigning to it.
  void UsePush(const std::string& busAddress, std::chrono::milliseconds answerTime = 5s) {
    auto push = std::make_unique<DesktopPushNotifications>(DesktopPushOptions{
        folder, busAddress, "Kesmarilo", &engine, [this] { return wallClock; }, answerTime});
    desktopPush = push.get();
    fakes->services.push = std::move(push);
  }

  // Frames until `done`, with a deadline; between frames, waits for the server's bus.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The deadline runs on the steady clock, apart from wallClock, which tests set by hand.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      engine.Step(1.f / 60.f);
      if (server) server->Pump();
      if (done()) return true;
      if (server) {
        pollfd fd{server->Fd(), POLLIN, 0};
        // Sleeps for up to 5 ms or until the server has something to read, so the loop does not
        // spin at full speed and still reacts quickly.
        poll(&fd, 1, 5);
      }
    }
    return done();
  }

  // Looks through everything shown so far, so a toast that has since been replaced still counts.
  bool Toasted(const std::string& message) const {
    for (const FakeToast::Shown& s : fakes->toast->shown)
      if (s.message == message) return true;
    return false;
  }

  // Both callbacks write to a local variable, so they must run before PostNotification returns. An
  // empty result means that neither did.
  std::string Post(const std::string& json) {
    std::string answer;
    desktopPush->PostNotification(
        json, [&](std::string a) { answer = "ok " + a; }, [&](std::string e) { answer = "failed " + e; });
    return answer;
  }

  // The time the push service sees. It stands still until a test changes it.
  std::time_t wallClock = kClaimedAt;
  DesktopPushNotifications* desktopPush = nullptr;
  // Declared before server and so destroyed after it: the server disconnects while its bus is
  // still running.
  std::optional<PrivateBus> bus;
  std::unique_ptr<FakeNotificationServer> server;
};

TEST_F(DesktopPushTest, AcceptedOnceAServerAnswersShownWhenDueAndAClickShowsTheToast) {
  bus.emplace(folder);
  server = std::make_unique<FakeNotificationServer>(bus->address);
  UsePush(bus->address);
  gm->Start();
  ASSERT_TRUE(PumpUntil([&] { return Toasted(kThanks); })) << "the prompt was never answered";
  EXPECT_EQ(desktopPush->Permission(), PushPermission::Allowed);
  EXPECT_EQ(gm->pushNotificationID.size(), 32u);

  // Accepted at once although it is due four hours later; the answer says that it was taken, not
  // that it was shown.
  EXPECT_EQ(Post(Reminder(gm->pushNotificationID, SendAfter(kClaimedAt + 14400))),
            R"(ok {"recipients":1})");
  // With the clock standing still the reminder cannot become due, so a short wait is enough to
  // catch one sent early.
  EXPECT_FALSE(PumpUntil([&] { return !server->received.empty(); }, 100ms)) << "shown too early";
  wallClock = kClaimedAt + 14400;
  ASSERT_TRUE(PumpUntil([&] { return !server->received.empty(); }));
  const auto& shown = server->received.front();
  EXPECT_EQ(shown.appName, "Kesmarilo");
  EXPECT_EQ(shown.summary, "Kesmarilo");
  EXPECT_EQ(shown.body, kReminder);
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"default", "Open"}));

  Seconds(3);  // the toast guard of the first toast has run out
  server->Click(shown.id + 100);  // another program's notification
  server->Click(shown.id);
  ASSERT_TRUE(PumpUntil([&] { return Toasted(kReminder); })) << "the click never arrived";
  EXPECT_EQ(fakes->toast->shown.back(), (FakeToast::Shown{kReminder, 2}));
  // What a server has shown must not be recorded in the data folder as well.
  EXPECT_FALSE(fs::exists(folder / "notifications.jsonl"));
}

// A server that reads markup in bodies gets the game's text escaped, so that it shows as written.
TEST_F(DesktopPushTest, AServerThatReadsMarkupGetsTheTextEscaped) {
  bus.emplace(folder);
  server = std::make_unique<FakeNotificationServer>(bus->address, true);
  UsePush(bus->address);
  gm->Start();
  ASSERT_TRUE(PumpUntil([&] { return desktopPush->Permission() == PushPermission::Allowed; }));
  // The text is given under "hi" alone, so it must be found without an "en" entry.
  Post(R"({"contents":{"hi":"Chips & <b>gifts</b>"},"include_player_ids":[")" +
       gm->pushNotificationID + R"("]})");
  ASSERT_TRUE(PumpUntil([&] { return !server->received.empty(); }));
  // The ampersand is escaped exactly once; escaping it after the angle brackets would turn &lt;
  // into &amp;lt;.
  EXPECT_EQ(server->received.front().body, "Chips &amp; &lt;b&gt;gifts&lt;/b&gt;");
}

// The answer is kept: the next start neither asks again in the toast nor makes another id.
TEST_F(DesktopPushTest, TheNextStartKeepsThePermissionAndTheSubscription) {
  bus.emplace(folder);
  server = std::make_unique<FakeNotificationServer>(bus->address);
  UsePush(bus->address);
  gm->Start();
  ASSERT_TRUE(PumpUntil([&] { return desktopPush->Permission() == PushPermission::Allowed; }));
  const std::string id = desktopPush->SubscriptionId();

  // A second service on the same folder stands for the next start. It shares the engine, so
  // PumpUntil drives it too.
  DesktopPushNotifications next({folder, bus->address, "Kesmarilo", &engine, {}});
  next.Start({});
  int changes = 0;
  std::optional<bool> accepted;
  next.OnPermissionChanged([&](PushPermission, PushPermission) { ++changes; });
  next.PromptForPermission([&](bool a) { accepted = a; });
  ASSERT_TRUE(PumpUntil([&] { return accepted.has_value(); }));
  EXPECT_TRUE(*accepted);
  // The permission was already known from the folder, so answering the prompt changes nothing and
  // must not be reported as a change.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(next.SubscriptionId(), id);
}

TEST_F(DesktopPushTest, ABusWithoutANotificationServerDeniesAndRecords) {
  bus.emplace(folder);
  UsePush(bus->address);
  gm->Start();
  ASSERT_TRUE(PumpUntil([&] { return Toasted(kNotAccepted); }));
  EXPECT_EQ(desktopPush->Permission(), PushPermission::Denied);
  // The post succeeds even though no server can show it; recording it is the fallback, not a
  // failure.
  EXPECT_EQ(Post(Reminder(gm->pushNotificationID, "")), R"(ok {"recipients":1})");
  // The bus has to report the missing name first, so the record appears some frames after the
  // post.
  ASSERT_TRUE(PumpUntil([&] { return !Lines(folder / "notifications.jsonl").empty(); }));
  const auto line = Lines(folder / "notifications.jsonl").front();
  const auto entry = JsonDocument::Parse(line);
  EXPECT_EQ(entry.Root()["body"].AsString(), kReminder);
  EXPECT_NE(entry.Root()["why"].AsString().find("ServiceUnknown"), std::string_view::npos) << line;
}

TEST_F(DesktopPushTest, ABusThatGoesAwayFailsNothingAndRecordsWhatComesAfter) {
  bus.emplace(folder);
  server = std::make_unique<FakeNotificationServer>(bus->address);
  UsePush(bus->address);
  gm->Start();
  ASSERT_TRUE(PumpUntil([&] { return desktopPush->Permission() == PushPermission::Allowed; }));
  // The server leaves before the daemon ends, so it can still close in order; with server empty,
  // PumpUntil no longer pumps or polls it.
  server.reset();
  bus->Stop();
  EXPECT_EQ(Post(Reminder(gm->pushNotificationID, "")), R"(ok {"recipients":1})");
  ASSERT_TRUE(PumpUntil([&] { return !Lines(folder / "notifications.jsonl").empty(); }));
  EXPECT_NE(Lines(folder / "notifications.jsonl").front().find(kReminder), std::string::npos);
}

// A bus that takes the connection and then says nothing is given up after the answer time:
// the prompt is not accepted and what is posted is recorded; nothing waits for it.
TEST_F(DesktopPushTest, ABusThatNeverAnswersIsGivenUp) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The process id keeps test runs at the same time from claiming the same name.
  const std::string name = "kesmarilo-silent-bus-" + std::to_string(getpid());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A first byte of zero marks an abstract socket, which has no file to clean up. That byte is
  // already zero from the initialiser, so the name starts at index 1.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // Abstract names have no terminator: each byte within the length belongs to the name. Passing
  // the full structure size would bind a name padded with zeros, which the client's address would
  // not match.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  // Nobody calls accept. The kernel completes the connection from the backlog, so the client
  // connects and then hears nothing.
  ASSERT_EQ(listen(listener, 4), 0);
  UsePush("unix:abstract=" + name, 300ms);
  gm->Start();
  EXPECT_TRUE(PumpUntil([&] { return Toasted(kNotAccepted); }));
  EXPECT_EQ(Post(Reminder(gm->pushNotificationID, "")), R"(ok {"recipients":1})");
  EXPECT_TRUE(PumpUntil([&] { return !Lines(folder / "notifications.jsonl").empty(); }, 1s));
  close(listener);
}

// No session bus (none named, or one that cannot be reached): nobody can be asked, so no
// toast and no answer either way; the subscription still exists and notifications are recorded.
TEST_F(DesktopPushTest, WithoutASessionBusNotificationsAreRecorded) {
  for (const char* address : {"", "unix:path=/nonexistent/kesmarilo-bus"}) {
    SCOPED_TRACE(address);
    // Each round starts without the previous round's record, so the count of one below holds for
    // both addresses.
    fs::remove(folder / "notifications.jsonl");
    UsePush(address);
    std::optional<bool> accepted;
    desktopPush->Start({});
    desktopPush->PromptForPermission([&](bool a) { accepted = a; });
    // The prompt is answered with false at once, before any frame has run, yet the permission
    // stays undetermined rather than denied.
    EXPECT_EQ(accepted, false);
    EXPECT_EQ(desktopPush->Permission(), PushPermission::NotDetermined);
    ASSERT_EQ(desktopPush->SubscriptionId().size(), 32u);
    EXPECT_EQ(Post(Reminder(desktopPush->SubscriptionId(), "")), R"(ok {"recipients":1})");
    Frames(1);
    const auto lines = Lines(folder / "notifications.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kReminder), std::string::npos);
  }
  EXPECT_TRUE(fakes->toast->shown.empty());
}

// A reminder that was not due when the game closed shows at a later start once it is due.
TEST_F(DesktopPushTest, AReminderOutlivesTheRun) {
  UsePush("");
  desktopPush->Start({});
  const std::string id = desktopPush->SubscriptionId();
  Post(Reminder(id, SendAfter(kClaimedAt + 14400)));
  Frames(1);
  // Destroying the service stands for closing the game. desktopPush points to nothing until
  // UsePush sets it again.
  fakes->services.push.reset();
  EXPECT_FALSE(fs::exists(folder / "notifications.jsonl"));

  // This is 5600 seconds past the time the reminder was due, so the new service must show it in
  // its first frame.
  wallClock = kClaimedAt + 20000;
  UsePush("");
  desktopPush->Start({});
  Frames(1);
  EXPECT_EQ(Lines(folder / "notifications.jsonl").size(), 1u);
  // Once shown, the reminder must leave the stored schedule, or a later start would show it again.
  EXPECT_FALSE(fs::exists(folder / "push-scheduled.jsonl"));
  Frames(1);
  EXPECT_EQ(Lines(folder / "notifications.jsonl").size(), 1u) << "shown twice";
}

TEST_F(DesktopPushTest, AFaultyNotificationIsRefusedWithTheReason) {
  UsePush("");
  desktopPush->Start({});
  const std::string id = desktopPush->SubscriptionId();
  // Each post has one fault and the words its refusal must contain. The date followed by " extra"
  // shows that the whole text must be a date, not just its beginning.
  const std::pair<std::string, const char*> cases[] = {
      {"not json", "is not JSON"},
      {R"({"include_player_ids":[")" + id + R"("]})", "contents must not be empty"},
      {Reminder("someone-else", ""), "names no subscription"},
      {Reminder(id, "tomorrow"), "send_after is not a date"},
      {Reminder(id, SendAfter(kClaimedAt) + " extra"), "send_after is not a date"},
  };
  for (const auto& [json, why] : cases) {
    SCOPED_TRACE(json);
    const std::string answer = Post(json);
    // rfind with position 0 tries only the start of the string, so this tests that the answer
    // begins with the error list.
    EXPECT_EQ(answer.rfind("failed {\"errors\":[", 0), 0u) << answer;
    EXPECT_NE(answer.find(why), std::string::npos) << answer;
  }
  Frames(1);
  // A refused post must leave nothing behind, even after a frame in which it could have been
  // recorded.
  EXPECT_FALSE(fs::exists(folder / "notifications.jsonl"));
  EXPECT_EQ(DesktopPushNotifications::ParseSendAfter("Friday, 18 December 2026 06:52:31"),
            std::optional<std::time_t>(kClaimedAt + 4 * 3600));
}

}  // namespace
}  // namespace kp::test
