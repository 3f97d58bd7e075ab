#pragma once
// One player on one seat of a Table: who he is, how he is connected, and where he stands in the
// game under way. Owned by the Table (one per seat); lives from the seating to the leaving.

#include <cstdint>
#include <memory>
#include <string>

#include "server/game/PlayerLink.h"
#include "server/game/Scheduler.h"
#include "server/ledger/Ledger.h"
#include "server/rules/Hand.h"

namespace kp::server {

struct SeatedPlayer {
  Account account;          // name, pictures and the chips as last seen in the ledger
  int seat = -1;
  bool bot = false;
  std::shared_ptr<PlayerLink> link;  // empty for bots and while disconnected
  TimerHandle graceTimer;            // runs while disconnected

  // The game under way; reset at every deal.
  bool inGame = false;      // dealt in and not packed
  bool dealt = false;       // dealt in (packed or not)
  bool seen = false;
  int blindBets = 0;
  std::int64_t lastBet = 0;
  bool forced = false;      // the target of a force side show in this game
  int missedTurns = 0;
  Hand cards{};

  const std::string& Id() const { return account.playerId; }
  bool Connected() const { return bot || link != nullptr; }
};

}  // namespace kp::server
