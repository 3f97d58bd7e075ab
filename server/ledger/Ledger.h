#pragma once
// Every chip that moves on the server moves through a Ledger, one transaction per call, so the
// players' chips plus the tables' pots always equal what was credited minus what was debited.
// A table's pot is held by the ledger too (an escrow per game, named by the table): a bet is
// debited and put in the escrow in one transaction, and the game's end empties it in one, so a
// crash between the two leaves the chips in the escrow, from where the next start refunds them.
// Tables hold a Ledger& handed in by whoever built them; the Ledger outlives every table.
// Implementations must be safe to call from several threads (tables run on their own strands).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kp::server {

struct Account {
  std::string playerId;
  std::string name;
  std::string tempname = "-1";   // a chosen display name, "-1" when none
  std::string facebook = "0";    // "1" for a social-login player
  std::string profile;           // picture address, "-1" for the social account's own picture
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;
  bool vip = false;
};

class UnknownPlayer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InsufficientChips : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ledger cannot record anything at the moment (disk full, I/O error, database locked): the
// move may well succeed when tried again. Every other exception is an answer about the move.
class LedgerUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PotPayment {
  std::string playerId;
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;  // spent with the bet, not put in the pot
  std::string reason;               // "boot", "chaal", "show"...
};

struct Payout {
  std::string playerId;
  std::int64_t chips = 0;
};

struct Balance {
  std::int64_t chips = 0;
  std::int64_t forceSideShows = 0;
};

class Ledger {
 public:
  virtual ~Ledger() = default;

  virtual std::optional<Account> Find(std::string_view playerId) = 0;

  // Both return the balance after the move. Debit throws InsufficientChips (and changes nothing)
  // when the balance cannot cover the amount; both throw UnknownPlayer for an unknown id.
  // `reason` is a short fixed text kept with the move ("boot", "chaal", "win", "purchase"...).
  virtual std::int64_t Debit(std::string_view playerId, std::int64_t amount,
                             std::string_view reason) = 0;
  virtual std::int64_t Credit(std::string_view playerId, std::int64_t amount,
                              std::string_view reason) = 0;

  // Force side shows are a second balance of the account; same rules as the chips.
  virtual std::int64_t DebitForceSideShows(std::string_view playerId, std::int64_t count) = 0;
  virtual std::int64_t CreditForceSideShows(std::string_view playerId, std::int64_t count) = 0;

  // Debits every payment and adds its chips to the escrow of `potId`, all in one transaction
  // (one refused payment refuses them all); returns the balances after, in the same order.
  virtual std::vector<Balance> PayIntoPot(std::string_view potId,
                                          const std::vector<PotPayment>& payments) = 0;
  // Credits the payouts and empties the escrow in one transaction; the payouts must add up to
  // what the escrow holds (std::logic_error otherwise, and nothing changes). Returns the chip
  // balances after, in the same order.
  virtual std::vector<std::int64_t> SettlePot(std::string_view potId,
                                              const std::vector<Payout>& payouts,
                                              std::string_view reason) = 0;
  // Gives every contribution to the escrow back to its owner and empties it, in one
  // transaction; returns what each player got back. An empty or unknown pot refunds nothing.
  virtual std::vector<Payout> RefundPot(std::string_view potId) = 0;
};

}  // namespace kp::server
