#pragma once
// Every chip that moves on the server moves through a Ledger, one transaction per call, so the
// players' chips plus the tables' pots always equal what was credited minus what was debited.
// Tables hold a Ledger& handed in by whoever built them; the Ledger outlives every table.
// Implementations must be safe to call from several threads (tables run on their own strands).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
};

}  // namespace kp::server
