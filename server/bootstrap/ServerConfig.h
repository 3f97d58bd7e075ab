#pragma once
// Every setting of the local server, with its default. One list (ForEachSetting) feeds the TOML
// file reader and the command line, so `--help` always shows every setting and a file key is
// always the option's name with "_" for "-". A plain value, copied into the GameServer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "server/game/GameSettings.h"

namespace CLI {
class App;
}

namespace kp::server {

struct ServerConfig {
  // Listener: HTTPS REST, the picture folder and the table socket share one port.
  std::string bindAddress = "127.0.0.1";
  std::int64_t port = 8443;            // 0: a free port, reported by GameServer::Port()
  std::string publicHost = "127.0.0.1";  // the `host` handed to clients for the table socket
  std::int64_t threads = 2;

  // Engine.IO
  std::int64_t pingInterval = 25000;   // ms
  std::int64_t pingTimeout = 20000;    // ms
  std::int64_t connectTimeout = 45000;  // ms from the open packet to the client's "40"
  std::int64_t maxPayload = 1000000;   // bytes of one frame
  std::int64_t sendQueueLimit = 512 * 1024;  // bytes waiting for a socket that does not read
  std::int64_t totalQueueLimit = 256 << 20;  // bytes waiting over every socket together
  std::int64_t maxPingProbe = 64;      // bytes of a ping's data (echoed back in the pong)
  std::int64_t maxConnections = 4000;  // TLS connections at one time
  std::int64_t maxConnectionsPerAddress = 200;
  std::int64_t handshakeTimeout = 10000;  // ms for a new connection's TLS handshake
  bool stampPushes = false;            // pushes carry their send time, for the load harness
  std::int64_t maxLogLines = 500;      // log lines a second; more are dropped and counted
  // Each player's move is a debug line: at info a busy server's log keeps to joins, games
  // and faults (a line per move cost a tenth of its CPU under load).
  std::string logLevel = "info";

  // Replacements for the files made in the data folder on first run (empty: use those).
  std::string certFile, certKeyFile, cipherKeyFile, cipherIvFile, receiptKeyFile, databaseFile;

  // What the REST catalogue answers.
  std::string version = "1.0";
  bool maintenance = false;
  double maintenanceSeconds = 0;
  std::string liveDealerUrl;
  std::string promotionalImageUrl;   // empty: the generated picture of the picture folder
  std::string promotionalLink;
  std::string pinkyUrl;
  std::int64_t fbChips = 50000;
  std::string fbMultiMsg;
  double bonusInterval = 14400;      // s
  std::int64_t bonusChips = 5000;
  std::int64_t bonusForceSideShows = 2;
  double videoInterval = 30;         // s between two video rewards of one player
  std::int64_t videoChips = 1000;
  std::int64_t videoForceSideShows = 1;
  std::int64_t startChips = 100000;
  std::int64_t startForceSideShows = 5;
  std::int64_t maxSlotChaalAmount = 100000000;
  std::int64_t vipPurchaseChips = 1000000;  // a package of at least this many chips makes a VIP

  // Login sessions: how long the cookie of one login lasts.
  double sessionLifetime = 86400;    // s

  // The one client the server's social sign-in serves.
  std::string socialClientId = "kesmarilo";

  // Refusals at login, for trying the client's refusal paths.
  std::vector<std::string> blockedPlayers;
  std::int64_t deviceLimit = 0;      // most distinct devices per account; 0: no limit
  bool refuseOtherLocation = false;  // refuse a login from another device while seated
  // Refuse every login with this kind ("block", "otherlocation", "deviceLimit"); empty: none.
  std::string refuseEveryLogin;

  // The table.
  bool fastPace = false;             // whole games in seconds, for tests
  double turnTime = 20;              // s
  double sideShowTime = 10;          // s
  double pauseBetweenGames = 2;      // s, after the clients have shown the result
  std::int64_t botCount = 40;        // bot accounts made available to the tables
  std::int64_t botsPerTable = 3;
  double botThinkMin = 1.5;          // s
  double botThinkMax = 5;            // s
  bool botChat = true;
  double ledgerGiveUp = 60;          // s a table waits for a failing ledger before it refunds

  // Reads the settings a TOML file names; unknown keys and wrong types are errors.
  void LoadToml(const std::filesystem::path& file);
  // One option per setting, "--turn-time" for turn_time.
  void AddOptions(CLI::App& app);

  // Throws std::invalid_argument naming the first setting out of its range.
  void Validate() const;
  GameSettings Game() const;

  template <class F>
  void ForEachSetting(F&& f);
};

}  // namespace kp::server
