#pragma once
// The pushes that carry a game forward: the deal ("start_game"), the turns ("user_turn"), the
// bets ("play_chaal"), packing ("pack"), looking at one's cards ("view_cards"), and the choice
// of a variation with the cards it changes ("select_variations", "set_variations",
// "view_cards_var").

#include "net/HandlerGroup.h"

namespace kp {

class GameFlowHandlers : public HandlerGroup {
 public:
  using HandlerGroup::HandlerGroup;

  void StartGame(const TableEvent& event);
  void UserTurn(const TableEvent& event);
  void PlayChaal(const TableEvent& event);
  void Pack(const TableEvent& event);
  void ViewCards(const TableEvent& event);
  void ViewCardsVar(const TableEvent& event);
  void SelectVariations(const TableEvent& event);
  void SetVariations(const TableEvent& event);

 private:
  void DealCards(PlayerElements& seat, std::size_t k);
  void RevealViewCardButton(PlayerElements& seat);
  // The moves chosen in advance; true when one was carried out and the turn ends here.
  bool CarryOutPreselection(const TableEvent& event, std::size_t pos, PlayerElements& seat);
  void OfferLocalMoves(const TableEvent& event, std::size_t pos);
  void ShowSeenMark(PlayerElements& seat);
};

// The bet of entry `pos` flies from its seat to the pot when the entry carries both amounts.
void MoveBetToPot(const TableEvent& event, std::size_t pos, PlayerElements& seat,
                  TableElements& table);

}  // namespace kp
