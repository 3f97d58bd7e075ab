#pragma once

#include <cstdint>
#include <optional>
// The pushes that close a game: the pot limit reached ("pot_limit_over"), the winning hand
// ("user_winner_card"), the pot flying to the winners ("user_winner"), the amount won at an
// "OLC" table ("OLC_winning_amount") and the wait for the next game ("game_finished").

#include "net/HandlerGroup.h"

namespace kp {

class GameEndHandlers : public HandlerGroup {
 public:
  using HandlerGroup::HandlerGroup;

  void PotLimitOver(const TableEvent& event);
  void UserWinnerCard(const TableEvent& event);
  void UserWinner(const TableEvent& event);
  void OLCWinningAmount(const TableEvent& event);
  void GameFinished(const TableEvent& event);

 private:
  void PopCards(PlayerElements& seat);
  void ShowLocalResult(std::optional<std::int64_t> share);
  void FlyPotShare(PlayerElements& seat, std::int64_t share, std::int64_t oldChips,
                   std::int64_t newChips);
};

}  // namespace kp
