#pragma once
// The game's tunable settings: pace, limits, bots and the kinds of table on offer. A plain value
// copied into the hub at construction; the server binary fills it from its configuration.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kp::server {

struct TableKind {
  std::string type;                       // "limit", "nolimit", "private", "OLC", "variation_..."
  std::vector<std::int64_t> bootAmounts;  // in the order the lobby lists them
};

struct GameSettings {
  using ms = std::chrono::milliseconds;

  ms turnTime{20000};             // a turn not played in this time packs
  ms sideShowTime{10000};         // time to answer a side show; no answer declines
  ms variationTime{10000};        // time to choose the variation; no choice picks one
  ms startDelay{4000};            // from two seated players to "start_game"
  ms pauseBetweenGames{2000};     // after the clients have shown "game_finished"
  ms disconnectGrace{30000};      // a disconnected player keeps the seat this long
  ms reservationTime{30000};      // a seat handed out by FindTable waits this long for "play"
  ms botJoinDelay{3000};          // a lone human is joined by bots after this
  ms botThinkMin{1500};           // bots answer within [botThinkMin, botThinkMax]; kept below
  ms botThinkMax{5000};           // turnTime and sideShowTime whatever is configured

  ms ledgerRetryFirst{200};       // a write the ledger could not make is tried again after
  ms ledgerRetryMost{5000};       // this, doubling up to ledgerRetryMost
  ms ledgerGiveUp{60000};         // a table paused this long ends its game, refunding every bet

  int bootAfterMissedTurns = 3;  // turns timed out in a row before "Booted Out!" (0: never)

  int seats = 5;
  int maxBlind = 4;                   // blind bets a player may make before he must see
  std::int64_t forceDeduct = 2;       // force side shows spent per force side show
  std::int64_t chaalLimitFactor = 128;  // limit tables: highest chaal = boot × factor
  std::int64_t potLimitFactor = 1024;   // limit tables: pot limit = boot × factor
  std::size_t maxMessageLength = 200;   // longer chat lines are refused

  // Bots: in-process players whose ledger accounts exist already (the server creates them).
  std::vector<std::string> botIds;
  int botsPerTable = 3;         // at most this many bots at one table
  std::int64_t botMinChips = 0;  // a bot below boot × 20 is topped up to this (0: boot × 200)
  bool botChat = true;
  bool botsAtPrivateTables = false;  // private tables are for invited players

  std::vector<TableKind> kinds = DefaultKinds();

  static std::vector<TableKind> DefaultKinds() {
    return {{"limit", {100, 500, 1000, 5000, 10000, 50000}},
            {"nolimit", {500, 1000, 5000, 10000, 50000}},
            {"variation_limit", {100, 500, 1000, 5000}},
            {"variation_nolimit", {500, 1000, 5000, 10000}},
            {"private", {100, 500, 1000, 5000, 10000}},
            {"OLC", {1000, 5000, 10000}}};
  }

  // A pace for end-to-end tests: whole games in a few seconds of real time.
  static GameSettings Fast() {
    GameSettings s;
    s.turnTime = ms{3000};
    s.sideShowTime = ms{1500};
    s.variationTime = ms{1500};
    s.startDelay = ms{300};
    s.pauseBetweenGames = ms{200};
    s.disconnectGrace = ms{3000};
    s.botJoinDelay = ms{200};
    s.botThinkMin = ms{50};
    s.botThinkMax = ms{200};
    return s;
  }
};

}  // namespace kp::server
