// The server killed at random moments mid-game, each time restarted on the same data folder:
// kesmarilo-server runs as a process of its own with headless clients (and bots) at several
// tables, is killed with SIGKILL after a number of moves (its log lines) drawn from a fixed seed,
// and started again. After every restart no pot is left in escrow and the accounts hold exactly
// what came in from outside the tables (start credits, bot top-ups): no chip lost, none made.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

std::string Program(const char* name) { return std::string(KP_BINARY_DIR) + "/bin/" + name; }

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool Contains(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

struct Chips {
  std::int64_t accounts = 0;
  std::int64_t inPots = 0;
  std::int64_t broughtIn = 0;  // credited from outside the tables
};

Chips ReadChips(const fs::path& database) {
  sqlite3* db = nullptr;
  Chips chips;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << database;
    return chips;
  }
  sqlite3_busy_timeout(db, 5000);
  auto one = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
  };
  chips.accounts = one("SELECT COALESCE(SUM(chips),0) FROM accounts");
  chips.inPots = one("SELECT COALESCE(SUM(chips),0) FROM pot_shares");
  chips.broughtIn = one(
      "SELECT COALESCE(SUM(chips),0) FROM moves WHERE reason NOT IN ('boot','chaal','show',"
      "'side_show','force_side_show','win','refund')");
  sqlite3_close(db);
  return chips;
}

class ServerRun {
 public:
  explicit ServerRun(const fs::path& folder) : folder_(folder), files_(folder / "server") {}

  // The server, and once it serves, one headless client at each kind of table.
  void Start(int round) {
    server_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        {Program("kesmarilo-server"), "--data", files_.string(), "--port", "0", "--fast-pace",
         "--bot-chat=false", "--log-level", "debug"},  // debug: the moves are logged
        {},
        folder_ / ("server-" + std::to_string(round) + ".log")});
    auto port = server_->WaitForLine([](const std::string& l) { return l.rfind("port ", 0) == 0; },
                                     30s);
    ASSERT_TRUE(port) << "no port; see " << server_->Log();
    clients_.clear();
    for (const char* kind : {"limit", "nolimit", "OLC"}) {
      clients_.push_back(std::make_unique<ChildProcess>(ChildProcess::Options{
          {Program("kesmarilo"), "--headless", "--autoplay", "--table", kind, "--games", "100",
           "--data-dir", (folder_ / "client" / kind).string(), "--server",
           "https://127.0.0.1:" + port->substr(5), "--cipher-key",
           FirstLine(files_ / "cipher" / "key.txt"), "--cipher-iv",
           FirstLine(files_ / "cipher" / "iv.txt"), "--ca-file",
           (files_ / "tls" / "cert.pem").string()},
          {},
          folder_ / ("client-" + std::string(kind) + "-" + std::to_string(round) + ".log")}));
    }
  }

  // Waits for the server's `count`-th line about a move at a table, so the kill lands somewhere
  // in the games rather than at a moment of the clock.
  bool WaitForMoves(std::size_t count) {
    std::size_t next = 0;
    for (std::size_t seen = 0; seen < count; ++seen) {
      std::size_t index = 0;
      if (!server_->WaitForLineAfter(next, [](const std::string& l) { return Contains(l, " from "); },
                                     60s, &index))
        return false;
      next = index + 1;
    }
    return true;
  }

  void Kill() {
    ::kill(server_->Pid(), SIGKILL);
    server_->Stop();
    clients_.clear();  // they would only retry the dead server
  }

  bool RefundLogged() {
    return server_->WaitForLine([](const std::string& l) { return Contains(l, "refunded"); }, 0ms)
        .has_value();
  }
  void Stop() {
    clients_.clear();
    if (server_) server_->Stop();
  }
  fs::path Database() const { return files_ / "accounts.sqlite"; }

 private:
  fs::path folder_;
  fs::path files_;
  std::unique_ptr<ChildProcess> server_;
  std::vector<std::unique_ptr<ChildProcess>> clients_;
};

TEST(KillTest, EveryChipSurvivesASigkillMidGame) {
  const fs::path folder = fs::path(KP_BINARY_DIR) / "tests" / "e2e" / "data" / "kill";
  fs::remove_all(folder);
  fs::create_directories(folder);
  ServerRun run(folder);
  const unsigned seeds[] = {11, 23, 37};
  int round = 0;
  int pots = 0;
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto moves = std::uniform_int_distribution<std::size_t>(2, 12)(random);
    ASSERT_NO_FATAL_FAILURE(run.Start(round++));
    ASSERT_TRUE(run.WaitForMoves(moves)) << "the tables went quiet";
    run.Kill();
    const Chips killed = ReadChips(run.Database());
    std::printf("seed %u: killed after %zu moves: %lld chips in accounts, %lld in pots, "
                "%lld brought in\n",
                seed, moves, static_cast<long long>(killed.accounts),
                static_cast<long long>(killed.inPots), static_cast<long long>(killed.broughtIn));
    EXPECT_EQ(killed.accounts + killed.inPots, killed.broughtIn) << "escrow and accounts";
    pots += killed.inPots > 0;

    ASSERT_NO_FATAL_FAILURE(run.Start(round++));  // the restart refunds what the kill left
    const Chips restarted = ReadChips(run.Database());
    std::printf("seed %u: restarted: %lld chips in accounts, %lld in pots\n", seed,
                static_cast<long long>(restarted.accounts),
                static_cast<long long>(restarted.inPots));
    std::fflush(stdout);
    EXPECT_EQ(restarted.inPots, 0);
    EXPECT_EQ(restarted.accounts, killed.accounts + killed.inPots);
    EXPECT_EQ(restarted.accounts, restarted.broughtIn);
    if (killed.inPots > 0) {
      EXPECT_TRUE(run.RefundLogged());
    }
    run.Stop();
  }
  EXPECT_GT(pots, 0) << "no kill landed mid-game: the test proved nothing";
}

}  // namespace
}  // namespace kp
