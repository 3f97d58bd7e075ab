/*
 * Keeps posted notifications in memory and in a file until they are due, then shows them over the
 * session bus or records them. Start must come first: it makes the subscription id that each post
 * has to name and loads what an earlier run left. Pump drives the rest, handling bus events and
 * then moving due entries out of the schedule to Show, which falls back to Record. The schedule
 * file is rewritten whenever the list changes after loading, so it mirrors what is still waiting.
 */
#include "platform/services/DesktopPushNotifications.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/services/DesktopServices.h"
#include "platform/services/SessionBusNotifier.h"

namespace kp {
namespace {

constexpr const char* kPermissionFile = "push-permission";
constexpr const char* kSubscriptionFile = "push-subscription-id";
constexpr const char* kScheduledFile = "push-scheduled.jsonl";
constexpr const char* kRecordFile = "notifications.jsonl";

// A missing file or an unknown word reads as not yet asked.
PushPermission ReadPermission(const std::filesystem::path& file) {
  std::string word;
  std::ifstream(file) >> word;
  if (word == "allowed") return PushPermission::Allowed;
  if (word == "denied") return PushPermission::Denied;
  return PushPermission::NotDetermined;
}

// Gives {"errors":["why"]}, the shape in which failures of a post are answered.
std::string ErrorAnswer(std::string_view why) {
  std::string json;
  JsonWriter w(json);
  w.BeginObject();
  w.Key("errors");
  w.BeginArray();
  w.String(why);
  w.EndArray();
  w.EndObject();
  return json;
}

// The text of `map` in English, else in the first language it has.
std::string InLanguage(const JsonValue& map) {
  // An English text wins even when it is empty, which the caller then refuses as missing contents.
  if (auto english = map["en"].GetString()) return std::string(*english);
  for (auto [language, text] : map.Members())
    if (auto s = text.GetString()) return std::string(*s);
  return {};
}

bool Names(const JsonValue& ids, const std::string& subscriptionId) {
  for (JsonValue id : ids.Items())
    if (id.AsString() == subscriptionId) return true;
  return false;
}

}  // namespace

// permission_ reads the folder from options_, which is declared earlier and so already filled; the
// parameter has been moved from by then.
DesktopPushNotifications::DesktopPushNotifications(DesktopPushOptions options)
    : options_(std::move(options)),
      permission_(ReadPermission(options_.dataFolder / kPermissionFile)) {
  if (!options_.busAddress.empty())
    bus_ = std::make_unique<SessionBusNotifier>(options_.busAddress, options_.busAnswerTime);
  if (bus_ && bus_->Connected()) {
    bus_->OnOpened([this](std::uint32_t id) {
      // A click on an id not in shown_ is ignored. The entry is removed before onOpened runs, so
      // one notification is opened at most once.
      const auto shown = shown_.find(id);
      if (shown == shown_.end()) return;
      std::string body = std::move(shown->second);
      shown_.erase(shown);
      if (start_.onOpened) start_.onOpened(std::move(body));
    });
    bus_->OnClosed([this](std::uint32_t id) { shown_.erase(id); });
  }
  if (options_.engine) pump_ = options_.engine->AddPump([this] { Pump(); });
}

// Defined here because the header only forward-declares SessionBusNotifier, and unique_ptr needs
// the full type to delete it.
DesktopPushNotifications::~DesktopPushNotifications() = default;

std::time_t DesktopPushNotifications::Now() const {
  return options_.now ? options_.now() : std::time(nullptr);
}

void DesktopPushNotifications::Start(PushStartOptions options) {
  // A second Start would load the schedule file again and double its entries.
  if (std::exchange(started_, true)) return;
  start_ = std::move(options);
  try {
    subscriptionId_ = LoadOrMakeRandomId(options_.dataFolder / kSubscriptionFile);
  } catch (const std::exception& e) {
    // The id stays empty, so PostNotification refuses every post in this run; notifications from
    // earlier runs still load and show.
    spdlog::warn("notifications: no subscription id ({})", e.what());
  }
  LoadScheduled();
}

void DesktopPushNotifications::PromptForPermission(std::function<void(bool)> done) {
  if (!bus_ || !bus_->Connected()) {
    // Answers "not accepted" but leaves the permission as it was, since no server could be asked.
    if (done) done(false);
    return;
  }
  bus_->AskForServer([this, done = std::move(done)](bool answered) {
    // The permission is changed and stored before `done` runs, so `done` already sees the new one.
    ChangePermission(answered ? PushPermission::Allowed : PushPermission::Denied);
    if (done) done(answered);
  });
}

void DesktopPushNotifications::OnPermissionChanged(
    std::function<void(PushPermission, PushPermission)> fn) {
  permissionObserver_ = std::move(fn);
}

void DesktopPushNotifications::OnSubscriptionChanged(std::function<void(std::string)> fn) {
  subscriptionObserver_ = std::move(fn);
}

void DesktopPushNotifications::ChangePermission(PushPermission to) {
  const PushPermission from = std::exchange(permission_, to);
  // The same answer again writes nothing and calls no observer; that keeps the change event to
  // real changes.
  if (from == to) return;
  std::ofstream(options_.dataFolder / kPermissionFile, std::ios::trunc)
      << (to == PushPermission::Allowed ? "allowed" : "denied") << '\n';
  if (permissionObserver_) permissionObserver_(from, to);
}

// Each check returns before the notification is added, so a refused post leaves the schedule and
// its file untouched. An accepted one is never shown from here: even when due at once, it waits
// for the next Pump.
void DesktopPushNotifications::PostNotification(std::string notificationJson,
                                                std::function<void(std::string)> onSuccess,
                                                std::function<void(std::string)> onFailure) {
  const auto fail = [&](std::string_view why) {
    if (onFailure) onFailure(ErrorAnswer(why));
  };
  JsonDocument document;
  try {
    document = JsonDocument::Parse(notificationJson);
  } catch (const JsonError&) {
    return fail("The notification is not JSON");
  }
  const JsonValue root = document.Root();
  Scheduled notification;
  notification.body = InLanguage(root["contents"]);
  if (notification.body.empty()) return fail("Notification contents must not be empty");
  // An empty own id must be refused separately, or an empty entry in the list could match it.
  if (subscriptionId_.empty() || !Names(root["include_player_ids"], subscriptionId_))
    return fail("include_player_ids names no subscription of this installation");
  notification.summary = InLanguage(root["headings"]);
  if (notification.summary.empty()) notification.summary = options_.appName;
  notification.due = Now();
  if (root.Has("send_after")) {
    const auto due = ParseSendAfter(std::string(root["send_after"].AsString()));
    if (!due) return fail("send_after is not a date");
    notification.due = *due;
  }
  scheduled_.push_back(std::move(notification));
  SaveScheduled();
  if (onSuccess) onSuccess(R"({"recipients":1})");
}

void DesktopPushNotifications::Pump() {
  if (bus_) bus_->Pump();
  if (scheduled_.empty()) return;
  const std::time_t now = Now();
  // Waiting entries move to the front and due ones to the back, both in their old order. At 100,
  // dues of 90, 150 and 100 leave 150 waiting and show 90, then 100.
  const auto due = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                         [now](const Scheduled& s) { return s.due > now; });
  if (due == scheduled_.end()) return;
  // Due entries get a vector of their own, so a callback that posts during Show cannot disturb the
  // loop.
  std::vector<Scheduled> showing(std::make_move_iterator(due),
                                 std::make_move_iterator(scheduled_.end()));
  scheduled_.erase(due, scheduled_.end());
  // Saved before showing, so that a run ending in between does not show them again at the next
  // start.
  SaveScheduled();
  for (const Scheduled& notification : showing) Show(notification);
}

void DesktopPushNotifications::Show(const Scheduled& notification) {
  if (!bus_ || !bus_->Connected()) return Record(notification, "no session bus");
  // The callback owns a copy of the notification, because the vector in Pump is gone if the answer
  // comes later.
  bus_->Notify(options_.appName, notification.summary, notification.body,
               [this, notification](std::uint32_t id, std::string error) {
                 // Id 0 means it was not shown, and `error` tells why.
                 if (id == 0) return Record(notification, error);
                 spdlog::info("notification shown: {} | {}", notification.summary,
                              notification.body);
                 // Keeps the body for OnOpened, which brings only the id; closing drops it.
                 shown_[id] = notification.body;
               });
}

// Appends one JSON object per line, stamped with the moment of recording rather than the due time.
void DesktopPushNotifications::Record(const Scheduled& notification, const std::string& why) {
  spdlog::info("notification recorded ({}): {} | {}", why, notification.summary,
               notification.body);
  std::string line;
  JsonWriter w(line);
  w.BeginObject();
  w.Key("at");
  w.Int(static_cast<std::int64_t>(Now()));
  w.Key("summary");
  w.String(notification.summary);
  w.Key("body");
  w.String(notification.body);
  w.Key("why");
  w.String(why);
  w.EndObject();
  std::ofstream out(options_.dataFolder / kRecordFile, std::ios::app);
  if (!(out << line << '\n'))
    spdlog::warn("notifications: cannot write {}", (options_.dataFolder / kRecordFile).string());
}

std::optional<std::time_t> DesktopPushNotifications::ParseSendAfter(const std::string& text) {
  std::tm utc{};
  const char* end = strptime(text.c_str(), "%A, %d %B %Y %H:%M:%S", &utc);
  // Text left over after the seconds makes the whole date invalid.
  if (!end || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC whatever the local time zone: "Friday, 18 December 2026
  // 06:52:31" gives 1797576751. The weekday must parse but does not affect the result.
  return timegm(&utc);
}

void DesktopPushNotifications::LoadScheduled() {
  std::ifstream in(options_.dataFolder / kScheduledFile);
  std::string line;
  bool skipped = false;
  while (std::getline(in, line)) {
    try {
      const JsonDocument document = JsonDocument::Parse(line);
      const JsonValue entry = document.Root();
      const auto due = entry["due"].GetInt64();
      const auto body = entry["body"].GetString();
      // An incomplete entry takes the same path as broken JSON: this line is skipped and the
      // following ones still load. Skipped lines disappear from the file at the next save, which
      // writes only what is in memory.
      if (!due || !body || body->empty()) throw JsonError("incomplete");
      scheduled_.push_back({static_cast<std::time_t>(*due),
                            std::string(entry["summary"].AsString(options_.appName)),
                            std::string(*body)});
    } catch (const JsonError&) {
      skipped = true;
    }
  }
  if (skipped) spdlog::warn("notifications: unreadable lines of {} skipped", kScheduledFile);
}

void DesktopPushNotifications::SaveScheduled() const {
  const auto file = options_.dataFolder / kScheduledFile;
  std::error_code error;
  if (scheduled_.empty()) {
    // With nothing waiting there is no file, and LoadScheduled treats a missing file as an empty
    // schedule.
    std::filesystem::remove(file, error);
    return;
  }
  std::string text;
  for (const Scheduled& s : scheduled_) {
    // Each writer appends to the same text, giving one object per line.
    JsonWriter w(text);
    w.BeginObject();
    w.Key("due");
    w.Int(static_cast<std::int64_t>(s.due));
    w.Key("summary");
    w.String(s.summary);
    w.Key("body");
    w.String(s.body);
    w.EndObject();
    text += '\n';
  }
  // Written beside the real file and then renamed over it, so a failed write leaves the previous
  // schedule in place.
  const auto temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!(out << text) || !out.flush())
      return spdlog::warn("notifications: cannot write {}", temporary);
  }
  std::filesystem::rename(temporary, file, error);
  if (error) spdlog::warn("notifications: cannot write {}: {}", file.string(), error.message());
}

}  // namespace kp
