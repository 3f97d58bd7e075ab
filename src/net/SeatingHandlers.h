#pragma once
// The pushes that set the table up when the local player joins, seat every player relative to
// him, and take the table down when a player leaves or runs out of chips: "get_table_info",
// "new_players_connected", "leave_table", "outoff_chips".

#include <string_view>

#include "net/HandlerGroup.h"

namespace kp {

// Writes the display name of variation `varType` into `label` in the chosen language; any other
// kind leaves the label as it is.
void SetVariationText(GameManager& gm, Label* label, std::string_view varType);

class SeatingHandlers : public HandlerGroup {
 public:
  using HandlerGroup::HandlerGroup;

  void GetTableInfo(const TableEvent& event);
  void NewPlayersConnected(const TableEvent& event);
  void LeaveTable(const TableEvent& event);
  void OutoffChips(const TableEvent& event);

 private:
  void SetTableType(const TableEvent& event);
  void ShowNoLimit();
  void VariationStep(const TableEvent& event, std::string_view prefix);
  void SetTableLimits(const TableEvent& event);
  void FindLocalPlayer(const TableEvent& event);
  void AssignSeats(const TableEvent& event);
  void DisplaySeats(const TableEvent& event);
  // `taken`: the seat's panel was hidden until now. Only a seat taken now resumes its turn and
  // cards; the waiting state, the force mark and a side show under way apply to every listed seat.
  void DisplaySeat(const TableEvent& event, std::size_t pos, PlayerController& c,
                   PlayerElements& seat, bool taken);
  void ResumeTurn(const TableEvent& event, std::size_t pos, PlayerController& c,
                  PlayerElements& seat);
  void ResumeSideShow(const TableEvent& event, std::size_t pos, PlayerController& c,
                      PlayerElements& seat);
  void GoToScene(const TableEvent& event);
};

}  // namespace kp
