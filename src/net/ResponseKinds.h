#pragma once
// Every kind of table push the client handles, in the order the dispatcher tests them, with the
// pause that follows each before the next push is applied (so that one step's animations finish
// before the next step is shown).

#include <array>
#include <optional>
#include <string_view>

namespace kp {

struct ResponseKind {
  std::string_view responseMessage;
  float delay;  // seconds
};

inline constexpr std::array<ResponseKind, 27> kResponseKinds{{
    {"get_table_info", 0.f},
    {"new_players_connected", 0.f},
    {"start_game", 3.f},
    {"send_message", 0.f},
    {"user_turn", 0.f},
    {"play_chaal", 1.f},
    {"view_cards", 0.f},
    {"view_cards_var", 0.f},
    {"side_show", 2.f},
    {"side_show_accept", 0.f},
    {"side_show_winner", 2.f},
    {"side_show_decline", 0.f},
    {"force_side_show", 4.f},
    {"force_side_show_winner", 2.f},
    {"pack", 0.f},
    {"pot_limit_over", 2.f},
    {"send_items", 0.f},
    {"select_variations", 0.f},
    {"set_variations", 0.f},
    {"user_show", 2.f},
    {"user_winner_card", 2.f},
    {"user_winner", 2.f},
    {"OLC_winning_amount", 2.f},
    {"game_finished", 5.f},
    {"outoff_chips", 0.f},
    {"leave_table", 0.f},
    {"active_users_on_table", 0.f},
}};

// The position of `responseMessage` in kResponseKinds; empty for a kind the client does not know.
constexpr std::optional<std::size_t> FindResponseKind(std::string_view responseMessage) {
  for (std::size_t i = 0; i < kResponseKinds.size(); ++i)
    if (kResponseKinds[i].responseMessage == responseMessage) return i;
  return std::nullopt;
}

}  // namespace kp
