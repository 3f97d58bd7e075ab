#pragma once
// Every table of the server and the way players reach them. The transport hands each client
// event to OnEvent and each closed connection to OnDisconnect; the REST handlers seat players
// with FindTable and the private-table calls. The hub owns its tables; each table runs on a
// strand of its own and moves chips only through the Ledger. The hub is built by the server
// after the Ledger and dies before it. Destroy it once the threads that run the Scheduler have
// stopped: the destructor closes every table on the calling thread, giving the chips of every
// unfinished game back to the players who put them in; tasks still queued then do nothing.
//
// Every public operation is safe to call from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/game/GameSettings.h"
#include "server/game/PlayerLink.h"
#include "server/game/Scheduler.h"
#include "server/ledger/Ledger.h"
#include "server/ledger/LedgerQueue.h"

namespace kp::server {

// What the REST answers need to send the player to his table ("findTable",
// "private_table_code", the login's "still seated" answer); the caller adds host and port.
struct TableSeat {
  std::string tbid;
  std::string type;
  std::int64_t bootAmount = 0;
  std::string privateCode;  // empty unless type is "private"
};

// A refusal whose message is the text to show the player (`popupMessageBody`).
class TableRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TableHubImpl;

class TableHub {
 public:
  // The tables' ledger writes run on `ledgerQueue` (on their strands when it is null).
  TableHub(Scheduler& scheduler, Ledger& ledger, GameSettings settings,
           LedgerQueue* ledgerQueue = nullptr);
  ~TableHub();
  TableHub(const TableHub&) = delete;
  TableHub& operator=(const TableHub&) = delete;

  // One client event; plainJson is the decrypted record text, empty for events without one.
  // "play" binds the link to the player named in its PlayerLoginJSON, who must hold a seat or a
  // reservation at that table and whose login the link carries (PlayerLink::ActsFor). Refusals
  // go back to the link as a push whose status is not "success"; nothing here throws.
  void OnEvent(std::shared_ptr<PlayerLink> link, std::string_view event,
               std::string_view plainJson);
  void OnDisconnect(PlayerLink& link);

  // Seats the player (a reservation until his "play") at a table of that kind and boot amount
  // with a free seat, making one if needed; "private" makes a private table with a fresh code.
  // A player who already sits somewhere gets that table back. Throws UnknownPlayer for an
  // unknown id and TableRefused when the kind or amount is not offered or the chips do not
  // cover the boot.
  TableSeat FindTable(std::string_view playerId, std::string_view type, std::int64_t bootAmount);
  // Seats the player at the private table with that code; throws TableRefused for no such table
  // or no free seat, UnknownPlayer for an unknown id.
  TableSeat JoinPrivateTable(std::string_view playerId, std::string_view code);

  // The table where the player sits (also while disconnected within the grace period).
  std::optional<TableSeat> SeatOf(std::string_view playerId) const;
  bool IsSeated(std::string_view playerId) const { return SeatOf(playerId).has_value(); }

  // Whether the id is one of the server's own bot players (no client may log in as one).
  bool IsBot(std::string_view playerId) const;

  // The kinds of table with their boot amounts, for "tableList".
  const std::vector<TableKind>& TableKinds() const;

  // Chips lying in the pots of every table at this moment (for conservation checks).
  std::int64_t ChipsInPots() const;

 private:
  std::unique_ptr<TableHubImpl> impl_;
};

}  // namespace kp::server
