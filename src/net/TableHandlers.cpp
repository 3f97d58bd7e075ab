/*
 * Binds each table message name to one method of a handler group, so that the dispatcher can route
 * a push without knowing the groups. The constructor builds the shared side show stream, hands it
 * to the groups, and then registers the whole route table with the manager's dispatcher. From then
 * on a push goes from the dispatcher through a small forwarding function to the group's method.
 */
#include "net/TableHandlers.h"

#include "net/NetworkManager.h"

namespace kp {

// The groups take the stream in their constructors, so it has to be built before them. Members are
// built in the order the class declares them, not in the order of this list, so the stream must
// stay the first member there.
TableHandlers::TableHandlers(NetworkManager& net)
    : stream(net),
      seating(net, stream),
      flow(net, stream),
      show(net, stream),
      end(net, stream),
      chatGift(net, stream) {
  using Member = void (*)(TableHandlers&, const TableEvent&);
  // Pairs a message name with a plain function pointer. The lambdas below capture nothing and so
  // convert to it, which lets the table be a compile-time constant; the object they act on is
  // passed in at the call.
  struct Route {
    std::string_view responseMessage;
    Member handle;
  };
  static constexpr Route kRoutes[] = {
      {"get_table_info", [](TableHandlers& h, const TableEvent& e) { h.seating.GetTableInfo(e); }},
      {"new_players_connected",
       [](TableHandlers& h, const TableEvent& e) { h.seating.NewPlayersConnected(e); }},
      {"start_game", [](TableHandlers& h, const TableEvent& e) { h.flow.StartGame(e); }},
      {"send_message", [](TableHandlers& h, const TableEvent& e) { h.chatGift.SendMessage(e); }},
      {"user_turn", [](TableHandlers& h, const TableEvent& e) { h.flow.UserTurn(e); }},
      {"play_chaal", [](TableHandlers& h, const TableEvent& e) { h.flow.PlayChaal(e); }},
      {"view_cards", [](TableHandlers& h, const TableEvent& e) { h.flow.ViewCards(e); }},
      {"view_cards_var", [](TableHandlers& h, const TableEvent& e) { h.flow.ViewCardsVar(e); }},
      {"side_show", [](TableHandlers& h, const TableEvent& e) { h.show.SideShow(e); }},
      {"side_show_accept", [](TableHandlers& h, const TableEvent& e) { h.show.SideShowAccept(e); }},
      {"side_show_winner", [](TableHandlers& h, const TableEvent& e) { h.show.SideShowWinner(e); }},
      {"side_show_decline",
       [](TableHandlers& h, const TableEvent& e) { h.show.SideShowDecline(e); }},
      {"force_side_show", [](TableHandlers& h, const TableEvent& e) { h.show.ForceSideShow(e); }},
      {"force_side_show_winner",
       [](TableHandlers& h, const TableEvent& e) { h.show.ForceSideShowWinner(e); }},
      {"pack", [](TableHandlers& h, const TableEvent& e) { h.flow.Pack(e); }},
      {"pot_limit_over", [](TableHandlers& h, const TableEvent& e) { h.end.PotLimitOver(e); }},
      {"send_items", [](TableHandlers& h, const TableEvent& e) { h.chatGift.SendItems(e); }},
      {"select_variations",
       [](TableHandlers& h, const TableEvent& e) { h.flow.SelectVariations(e); }},
      {"set_variations", [](TableHandlers& h, const TableEvent& e) { h.flow.SetVariations(e); }},
      {"user_show", [](TableHandlers& h, const TableEvent& e) { h.show.UserShow(e); }},
      {"user_winner_card", [](TableHandlers& h, const TableEvent& e) { h.end.UserWinnerCard(e); }},
      {"user_winner", [](TableHandlers& h, const TableEvent& e) { h.end.UserWinner(e); }},
      {"OLC_winning_amount",
       [](TableHandlers& h, const TableEvent& e) { h.end.OLCWinningAmount(e); }},
      {"game_finished", [](TableHandlers& h, const TableEvent& e) { h.end.GameFinished(e); }},
      {"outoff_chips", [](TableHandlers& h, const TableEvent& e) { h.seating.OutoffChips(e); }},
      {"leave_table", [](TableHandlers& h, const TableEvent& e) { h.seating.LeaveTable(e); }},
      {"active_users_on_table",
       [](TableHandlers& h, const TableEvent& e) { h.show.ActiveUsersOnTable(e); }},
  };
  // The installed handlers hold the address of this object, so it must stay where it was built for
  // as long as the dispatcher can call them. To add a message, add a row to the table; this loop
  // needs no change.
  for (const Route& route : kRoutes)
    net.dispatcher.SetHandler(route.responseMessage,
                              [this, handle = route.handle](const TableEvent& e) { handle(*this, e); });
}

}  // namespace kp
