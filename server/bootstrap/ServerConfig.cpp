/*
 * Holds the list of settings, fills them from a TOML file or the command line, checks their ranges
 * and turns the table's share into GameSettings. ForEachSetting passes each key, a reference to
 * its member and a help text to a visitor; LoadToml writes through that reference and AddOptions
 * binds an option to it. Both therefore fill the same members, and whichever source is applied
 * later wins. Neither checks ranges: Validate does that on the final values, and Game relies on it
 * having passed.
 */
#include "server/bootstrap/ServerConfig.h"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace kp::server {

// The members differ in type, so the visitor has to be a generic callable. It gets them by mutable
// reference and may overwrite them. A new setting needs its member and one line here to appear in
// both the file and the options; a range check has to be added to Validate separately. Being a
// template defined in a source file, it can be instantiated only from here.
template <class F>
void ServerConfig::ForEachSetting(F&& f) {
  f("bind_address", bindAddress, "address the listener binds");
  f("port", port, "HTTPS and table socket port; 0 takes a free port and prints it");
  f("public_host", publicHost, "host name handed to clients for the table socket");
  f("threads", threads, "threads that run the server");
  f("ping_interval", pingInterval, "Engine.IO ping interval (ms)");
  f("ping_timeout", pingTimeout, "Engine.IO ping timeout (ms)");
  f("connect_timeout", connectTimeout, "time allowed for the Socket.IO connect (ms)");
  f("max_payload", maxPayload, "largest frame accepted (bytes)");
  f("send_queue_limit", sendQueueLimit,
    "bytes that may wait to be written to one table socket; a client past it is cut off");
  f("total_queue_limit", totalQueueLimit,
    "bytes that may wait to be written over every table socket together; the socket whose push "
    "does not fit is cut off");
  f("max_ping_probe", maxPingProbe, "longest data of a client's Engine.IO ping (bytes)");
  f("max_connections", maxConnections, "connections at one time; newer ones are refused");
  f("max_connections_per_address", maxConnectionsPerAddress,
    "connections at one time from one address; newer ones are refused");
  f("handshake_timeout", handshakeTimeout, "time allowed for a TLS handshake (ms)");
  f("stamp_pushes", stampPushes,
    "every pushed event also carries \"sentNs\", its send time on the machine's monotonic "
    "clock (load measurements)");
  f("max_log_lines", maxLogLines, "log lines a second; more are dropped, and counted in the log");
  f("log_level", logLevel, "least level logged: error, warn, info, or debug (also every move)");
  f("cert_file", certFile, "TLS certificate (PEM) instead of the generated one");
  f("cert_key_file", certKeyFile, "TLS private key (PEM) instead of the generated one");
  f("cipher_key_file", cipherKeyFile, "payload cipher key (32 ASCII characters)");
  f("cipher_iv_file", cipherIvFile, "payload cipher IV (16 ASCII characters)");
  f("receipt_key_file", receiptKeyFile, "key that store receipts are signed with");
  f("database_file", databaseFile, "SQLite database of the accounts");
  f("version", version, "client version that getVersion answers");
  f("maintenance", maintenance, "maintenance mode on");
  f("maintenance_seconds", maintenanceSeconds, "seconds of maintenance left");
  f("live_dealer_url", liveDealerUrl, "address of the live-dealer video");
  f("promotional_image_url", promotionalImageUrl, "address of the promotional picture");
  f("promotional_link", promotionalLink, "link opened from the promotional picture");
  f("pinky_url", pinkyUrl, "picture address for the login screen");
  f("fb_chips", fbChips, "chips offered for a social login");
  f("fb_multi_msg", fbMultiMsg, "login warning text (empty: none)");
  f("bonus_interval", bonusInterval, "seconds between two daily bonuses");
  f("bonus_chips", bonusChips, "chips of the daily bonus");
  f("bonus_force_side_shows", bonusForceSideShows, "force side shows of the daily bonus");
  f("video_interval", videoInterval, "seconds between two video rewards");
  f("video_chips", videoChips, "chips of a video reward");
  f("video_force_side_shows", videoForceSideShows, "force side shows of a video reward");
  f("start_chips", startChips, "chips of a new account");
  f("start_force_side_shows", startForceSideShows, "force side shows of a new account");
  f("max_slot_chaal_amount", maxSlotChaalAmount, "highest stake of the slots game");
  f("vip_purchase_chips", vipPurchaseChips, "a package of this many chips or more makes a VIP");
  f("session_lifetime", sessionLifetime,
    "seconds a login session lasts; after it the client logs in again");
  f("social_client_id", socialClientId, "the client id the social sign-in serves");
  f("blocked_players", blockedPlayers, "player ids refused at login with \"block\"");
  f("device_limit", deviceLimit, "most devices per account (0: no limit)");
  f("refuse_other_location", refuseOtherLocation,
    "refuse a login from another device while the account sits at a table");
  f("refuse_every_login", refuseEveryLogin,
    "refuse every login as \"block\", \"otherlocation\" or \"deviceLimit\" (empty: none)");
  f("fast_pace", fastPace, "test pace: whole games in seconds (overrides the pace settings)");
  f("turn_time", turnTime, "seconds of one turn");
  f("side_show_time", sideShowTime, "seconds to answer a side show");
  f("pause_between_games", pauseBetweenGames, "seconds between two games");
  f("bot_count", botCount, "bot players available to the tables");
  f("bots_per_table", botsPerTable, "most bots at one table");
  f("bot_think_min", botThinkMin, "shortest bot thinking time (s)");
  f("bot_think_max", botThinkMax, "longest bot thinking time (s)");
  f("bot_chat", botChat, "bots chat now and then");
  f("ledger_give_up", ledgerGiveUp,
    "seconds a table waits for a ledger that cannot record before its game ends, every bet back");
}

namespace {

// "max_ping_probe" becomes "--max-ping-probe".
std::string OptionName(std::string_view key) {
  std::string name = "--" + std::string(key);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// Converts one TOML node to the member's type, chosen at compile time: a list of strings, a
// double, or an exact match for the rest. A wrong type throws with the key in the message.
template <class T>
void Read(const toml::node& node, std::string_view key, T& out) {
  // Does not return, so the code after each call may rely on the value being there.
  auto fail = [&] { throw std::runtime_error("setting " + std::string(key) + ": wrong type"); };
  if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    auto* array = node.as_array();
    if (!array) fail();
    // A list in the file replaces the earlier one instead of adding to it. Items are stored as
    // they are read, so for ["a", 7] the member already holds "a" when the 7 throws.
    out.clear();
    for (auto& item : *array) {
      auto text = item.value<std::string>();
      if (!text) fail();
      out.push_back(*text);
    }
  } else if constexpr (std::is_same_v<T, double>) {
    auto value = node.value<double>();  // integers read as doubles too
    if (!value) fail();
    out = *value;
  } else {
    // value() alone may convert between types, so the exact type is tested first: a port written
    // as 8443.0 or "8443" is refused.
    if (!node.is<T>()) fail();
    out = *node.value<T>();
  }
}

}  // namespace

void ServerConfig::LoadToml(const std::filesystem::path& file) {
  toml::table table;
  // The parser's own exception is turned into a runtime_error that names the file, like the other
  // errors here.
  try {
    table = toml::parse_file(file.string());
  } catch (const toml::parse_error& e) {
    throw std::runtime_error("config " + file.string() + ": " + std::string(e.description()));
  }
  // The transparent comparison lets contains() take a string_view without building a string.
  std::set<std::string, std::less<>> known;
  // One pass both collects the valid keys and reads those present. A key the file leaves out keeps
  // the member's current value.
  ForEachSetting([&](std::string_view key, auto& member, const char*) {
    known.emplace(key);
    if (auto* node = table.get(key)) Read(*node, key, member);
  });
  // Runs after the members were written, so when it throws the config is already partly changed
  // and should not be used further.
  for (auto& [key, _] : table)
    if (!known.contains(key.str()))
      throw std::runtime_error("config " + file.string() + ": unknown setting " +
                               std::string(key.str()));
}

// CLI11 keeps references to the members and writes to them while parsing, so this object must stay
// alive and in place until the parse is done.
void ServerConfig::AddOptions(CLI::App& app) {
  ForEachSetting([&](std::string_view key, auto& member, const char* what) {
    using T = std::decay_t<decltype(member)>;
    // A bool becomes a flag that needs no value. One that defaults to true, such as bot_chat, is
    // turned off with --bot-chat=false.
    if constexpr (std::is_same_v<T, bool>)
      app.add_flag(OptionName(key), member, what);
    else
      app.add_option(OptionName(key), member, what)->capture_default_str();
  });
}

// Stops at the first check that fails, so one call reports one problem even when several settings
// are wrong.
void ServerConfig::Validate() const {
  auto require = [](bool ok, const char* setting) {
    if (!ok) throw std::invalid_argument(std::string("setting ") + setting + " is out of range");
  };
  // Keeps the port within the unsigned short that GameServer::Start casts it to; 0 is allowed and
  // asks for a free port.
  require(port >= 0 && port <= 65535, "port");
  require(threads >= 1 && threads <= 256, "threads");
  require(pingInterval > 0 && pingTimeout > 0 && connectTimeout > 0, "ping_interval");
  require(maxPayload >= 1024, "max_payload");
  require(sendQueueLimit >= 16 * 1024, "send_queue_limit");
  require(totalQueueLimit >= 16 * 1024, "total_queue_limit");
  // A ping's data arrives inside a frame, so a limit above the largest frame would have no
  // meaning.
  require(maxPingProbe >= 1 && maxPingProbe <= maxPayload, "max_ping_probe");
  require(maxConnections >= 1 && maxConnectionsPerAddress >= 1, "max_connections");
  require(handshakeTimeout > 0, "handshake_timeout");
  require(maxLogLines >= 1, "max_log_lines");
  require(logLevel == "error" || logLevel == "warn" || logLevel == "info" || logLevel == "debug",
          "log_level");
  require(ledgerGiveUp > 0, "ledger_give_up");
  require(maintenanceSeconds >= 0, "maintenance_seconds");
  require(bonusInterval >= 0 && videoInterval >= 0, "bonus_interval");
  require(fbChips >= 0 && bonusChips >= 0 && bonusForceSideShows >= 0 && videoChips >= 0 &&
              videoForceSideShows >= 0 && startChips >= 0 && startForceSideShows >= 0,
          "start_chips");
  // Keeps fifty times the stake within int64: the highest value accepted is 184467440737095516.
  require(maxSlotChaalAmount > 0 && maxSlotChaalAmount <= INT64_MAX / 50, "max_slot_chaal_amount");
  require(vipPurchaseChips >= 0 && deviceLimit >= 0, "device_limit");
  require(sessionLifetime >= 1, "session_lifetime");
  require(!socialClientId.empty() && socialClientId.size() <= 128, "social_client_id");
  // Compared exactly, case included, so "devicelimit" is refused.
  require(refuseEveryLogin.empty() || refuseEveryLogin == "block" ||
              refuseEveryLogin == "otherlocation" || refuseEveryLogin == "deviceLimit",
          "refuse_every_login");
  require(botCount >= 0 && botCount <= 100000, "bot_count");
  require(botsPerTable >= 0 && botsPerTable <= 4, "bots_per_table");
  // The pause may be 0, while a turn and a side show need some time. A NaN fails each of these
  // comparisons and is refused too.
  require(turnTime > 0 && sideShowTime > 0 && pauseBetweenGames >= 0, "turn_time");
  // Equal bounds are allowed and give a fixed thinking time. The maximum needs no check against 0
  // of its own, as it cannot be below the minimum.
  require(botThinkMin >= 0 && botThinkMin <= botThinkMax, "bot_think_min");
}

// Does not fill in the bot ids: they are known only once the accounts exist, so GameServer::Start
// adds them to the result.
GameSettings ServerConfig::Game() const {
  using ms = std::chrono::milliseconds;
  // The cast cuts off fractions of a millisecond: 1.5 s gives 1500 ms, and 1.2345 s gives 1234 ms.
  auto toMs = [](double seconds) { return ms{static_cast<std::int64_t>(seconds * 1000)}; };
  GameSettings s;
  if (fastPace) {
    // Replaces the whole struct, so the five times in the other branch are ignored at the fast
    // pace.
    s = GameSettings::Fast();
  } else {
    s.turnTime = toMs(turnTime);
    s.sideShowTime = toMs(sideShowTime);
    s.pauseBetweenGames = toMs(pauseBetweenGames);
    s.botThinkMin = toMs(botThinkMin);
    s.botThinkMax = toMs(botThinkMax);
  }
  // Set after the branch, so these three apply at either pace and override what Fast() put there.
  // Validate limits the count to 0 to 4, so the cast to int loses nothing.
  s.botsPerTable = static_cast<int>(botsPerTable);
  s.ledgerGiveUp = toMs(ledgerGiveUp);
  s.botChat = botChat;
  return s;
}

}  // namespace kp::server
