#pragma once
// The pushes of shows, side shows and force side shows: which of those buttons the local player
// is offered ("active_users_on_table"), each request ("side_show", "force_side_show",
// "user_show"), each answer ("side_show_accept", "side_show_decline") and each result
// ("side_show_winner", "force_side_show_winner"), with the marks that fly between the seats.

#include "net/HandlerGroup.h"

namespace kp {

class ViewElement;

class ShowHandlers : public HandlerGroup {
 public:
  using HandlerGroup::HandlerGroup;

  void ActiveUsersOnTable(const TableEvent& event);
  void SideShow(const TableEvent& event);
  void SideShowAccept(const TableEvent& event);
  void SideShowDecline(const TableEvent& event);
  void SideShowWinner(const TableEvent& event);
  void ForceSideShow(const TableEvent& event);
  void ForceSideShowWinner(const TableEvent& event);
  void UserShow(const TableEvent& event);

 private:
  void ResetSideShow();
  void CheckSideButtons(const TableEvent& event);
  void OfferShowButtons(bool sideShow);
  void HideShowButtons();
  void StakeToPot(const TableEvent& event, std::size_t pos, PlayerElements& seat);
  void RevealToEachOther(const TableEvent& event);
  void ForceEffect(PlayerElements* forcing, PlayerElements* forced);
  void WinnerHighlight(PlayerElements& seat);
  // Flies `mark` from firstPos to `to`, shakes it on arrival and shrinks it away; `arrived`
  // runs when it lands.
  void FlyMark(ViewElement* mark, ViewElement* to, std::function<void()> arrived = {});
};

}  // namespace kp
