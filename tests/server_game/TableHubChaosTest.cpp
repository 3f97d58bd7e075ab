// Humans who do anything at any time (moves out of turn, garbage, leaving, coming back) among
// bots: whatever they send, chips are conserved after every step and no table step fails.
#include <gtest/gtest.h>

#include <random>

#include "server/game/ManualScheduler.h"
#include "server/game/TableHub.h"
#include "server_game/GameTestSupport.h"

namespace kp::server {
namespace {

using test::MemoryLedger;
using test::RecordingLink;

// A null link means the player is not connected; his next step is then to join, whatever action is
// rolled.
struct Human {
  std::string id;
  std::shared_ptr<RecordingLink> link;
};

TEST(TableHubChaos, AnythingHumansSendKeepsEveryChip) {
  ManualScheduler scheduler;
  MemoryLedger ledger;
  GameSettings settings;
  for (int b = 0; b < 8; ++b) {
    settings.botIds.push_back("bot" + std::to_string(b));
    ledger.Add("bot" + std::to_string(b), 3000, 2);
  }
  TableHub hub(scheduler, ledger, settings);
  std::mt19937 dice(20251223);  // fixed: a failure replays
  // Gives 0 to n - 1. Taking the raw generator output modulo n, not a standard distribution, keeps
  // the sequence the same across standard libraries.
  auto roll = [&](int n) { return static_cast<int>(dice() % static_cast<unsigned>(n)); };

  std::vector<Human> humans;
  for (int h = 0; h < 7; ++h) {
    humans.push_back({"h" + std::to_string(h), nullptr});
    // Chips run from 2000 to 20000 in steps of 3000, and the third argument cycles through 0, 2
    // and 4, so poor and rich players meet.
    ledger.Add(humans.back().id, 2000 + 3000 * h, h % 3 * 2);
  }
  const char* kinds[] = {"limit", "nolimit", "variation_limit", "variation_nolimit", "OLC"};
  auto join = [&](Human& human) {
    const char* type = kinds[roll(5)];
    try {
      // The first letter picks the boot: limit and both variation kinds ask for 100, nolimit and
      // OLC for 1000.
      const TableSeat seat = hub.FindTable(human.id, type, type[0] == 'l' || type[0] == 'v' ? 100 : 1000);
      human.link = std::make_shared<RecordingLink>();
      hub.OnEvent(human.link, "play",
                  R"({"tbid":")" + seat.tbid + R"(","playerId":")" + human.id + "\"}");
    } catch (const std::exception&) {
      // not enough chips for that table: fine
    }
  };
  const std::vector<std::pair<std::string, std::string>> moves = {
      {"play_chaal", R"({"multiplier":"1"})"}, {"play_chaal", R"({"multiplier":"2"})"},
      {"play_chaal", R"({"multiplier":"9"})"}, {"play_chaal", R"({"multiplier":"-1"})"},
      {"play_chaal", "garbage"}, {"pack", ""}, {"user_show", ""}, {"side_show", ""},
      {"force_side_show", ""}, {"side_show_accept", ""}, {"side_show_decline", ""},
      {"view_cards", ""}, {"set_variations", R"({"var_type":"LowJoker"})"},
      {"set_variations", R"({"var_type":"../etc"})"}, {"send_message", R"({"messages":"x"})"},
      {"send_items", R"({"type":"local","itemNumber":"a/b"})"}, {"switch_table", ""},
      {"leave_table", ""}, {"play", "{}"}, {"nonsense", "\x01\x02"}};

  for (int step = 0; step < 60000; ++step) {
    Human& human = humans[static_cast<std::size_t>(roll(static_cast<int>(humans.size())))];
    const int action = roll(40);
    // Of 40 equally likely rolls, 0 joins again even while connected, 1 drops the link, 2 to 7
    // send a random move, and the other 32 leave the human idle. The idle steps matter, because
    // they give games time to progress between disturbances.
    if (!human.link || action == 0) {
      join(human);
    } else if (action == 1) {
      hub.OnDisconnect(*human.link);
      human.link.reset();
    } else if (action < 8) {
      const auto& [event, json] = moves[static_cast<std::size_t>(roll(static_cast<int>(moves.size())))];
      hub.OnEvent(human.link, event, json);
    }
    // Exactly one queued task runs per step, so the chip check below sees the state between tasks;
    // with nothing queued the clock moves on by 100 ms.
    if (!scheduler.RunNext()) scheduler.AdvanceBy(std::chrono::milliseconds{100});
    ASSERT_EQ(ledger.Total() + hub.ChipsInPots(), ledger.BroughtIn()) << "at step " << step;
  }
  EXPECT_EQ(test::TakeLoggedErrors(), 0);
  int wins = 0;
  for (const auto& move : ledger.Moves()) wins += move.reason == "win";
  // Without this the test could pass with games that never get going, where chips are trivially
  // conserved.
  EXPECT_GT(wins, 10) << "games were played to the end";
}

}  // namespace
}  // namespace kp::server
