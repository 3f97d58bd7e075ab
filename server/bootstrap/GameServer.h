#pragma once
// The whole local game server in one object, for the binary and for embedding (the app's local
// mode, end-to-end tests): prepares the data folder, opens the accounts, starts the tables and
// one HTTPS listener for REST, pictures and the table socket, and runs them on its own threads.
// Whoever creates it owns it; Stop() (or the destructor) closes every connection, stops the
// threads and leaves every account committed: each chip move is its own transaction. A pot
// left by a server that died mid-game goes back to its players when the next one starts.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/bootstrap/DataFolder.h"
#include "server/bootstrap/ServerConfig.h"

namespace kp {
class EncDec;
}

namespace kp::server {

class SqliteLedger;
class LedgerThread;
class TableHub;

class GameServer {
 public:
  // `wallClock` gives seconds on a clock that survives restarts (bonus intervals); tests may
  // hand in their own. Nothing starts until Start().
  GameServer(ServerConfig config, std::filesystem::path dataFolder,
             std::function<double()> wallClock = {});
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds the port (config.port; 0 takes a free one) and starts serving. Throws when the data
  // folder or the port cannot be had.
  void Start();
  void Stop();

  unsigned short Port() const { return port_; }
  std::string BaseUrl() const;  // "https://<public host>:<port>"
  const ServerFiles& Files() const { return files_; }
  const ServerConfig& Config() const { return config_; }
  const EncDec& Cipher() const { return *cipher_; }
  SqliteLedger& Ledger() { return *ledger_; }
  TableHub& Hub() { return *hub_; }

 private:
  struct Net;
  void OpenLedger();
  void CreateBots();
  void RefundUnfinishedGames();
  void RunNetwork();
  void CloseLinks();

  ServerConfig config_;
  std::filesystem::path dataFolder_;
  std::function<double()> wallClock_;
  ServerFiles files_;
  std::unique_ptr<EncDec> cipher_;
  std::unique_ptr<SqliteLedger> ledger_;
  std::unique_ptr<LedgerThread> ledgerThread_;
  std::unique_ptr<Net> net_;
  std::unique_ptr<TableHub> hub_;
  std::vector<std::string> botIds_;
  std::vector<std::thread> threads_;
  unsigned short port_ = 0;
};

}  // namespace kp::server
