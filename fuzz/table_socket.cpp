// The server's table on a manual clock with bots, driven by any sequence of the table socket's
// messages from three players, their comings and goings, and the passing of time. After every
// step the chips are conserved: the accounts plus the pot equal what was brought in.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "QuietLogs.h"
#include "server/game/ManualScheduler.h"
#include "server/game/Table.h"
#include "server_game/GameTestSupport.h"

using namespace kp;
using namespace kp::server;
using namespace kp::server::test;
using kp::fuzz::FuzzInput;

namespace {

// The deck and the bots' choices come from the input too.
class InputRandom : public RandomSource {
 public:
  explicit InputRandom(FuzzInput& input) : input_(input) {}
  std::uint32_t Below(std::uint32_t bound) override {
    const std::uint32_t value = input_.Byte() | static_cast<std::uint32_t>(input_.Byte()) << 8;
    return value % bound;
  }

 private:
  FuzzInput& input_;
};

// The pushes themselves are the record tests' business; here they only cost time.
class DroppingLink : public PlayerLink {
 public:
  void Send(std::string_view, std::string_view) override {}
  void Close() override {}
  // The transport checks the login session; here every link is its player's.
  bool ActsFor(std::string_view) const override { return true; }
};

constexpr std::array<const char*, 6> kKinds = {"limit", "nolimit", "variation_limit",
                                               "variation_nolimit", "private", "OLC"};
constexpr std::array<const char*, 14> kEvents = {
    "play_chaal", "pack", "user_show", "side_show", "force_side_show", "side_show_accept",
    "side_show_decline", "view_cards", "set_variations", "send_message", "send_items",
    "leave_table", "switch_table", "no_such_event"};
constexpr std::array<const char*, 6> kVariations = {"muflis", "AK47", "LowJoker", "HighJoker",
                                                    "royal", ""};

std::string Payload(FuzzInput& input, std::string_view event) {
  if (event == "play_chaal")
    return R"({"multiplier":")" + std::to_string(static_cast<int>(input.Byte()) - 8) + "\"}";
  if (event == "set_variations")
    return R"({"var_type":")" + std::string(kVariations[input.Pick(kVariations.size())]) + "\"}";
  if (event == "send_message") return R"({"playerId":"p0","messages":"hi"})";
  if (event == "send_items")
    return R"({"type":"nonlocal","firstPerson":"p0","secondPerson":"p1","itemNumber":")" +
           std::to_string(input.Byte()) + "\"}";
  if (input.Pick(8) == 0) return input.Text(24);  // anything at all now and then
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);

  GameSettings settings = GameSettings::Fast();
  settings.botIds = {"b1", "b2", "b3"};
  settings.botChat = false;
  settings.botsAtPrivateTables = true;
  ManualScheduler scheduler;
  MemoryLedger ledger;
  NotingOwner owner;
  for (const auto& bot : settings.botIds) {
    ledger.Add(bot, 50000);
    owner.bots.insert(bot);
  }
  auto handle = std::make_shared<OwnerHandle>(&owner);
  const std::string kind = kKinds[input.Pick(kKinds.size())];
  auto table = std::make_shared<Table>(TableConfig{"tb1", kind, 100, kind == "private" ? "123456" : ""},
                                       scheduler.MakeStrand(), ledger,
                                       std::make_shared<const GameSettings>(settings), handle,
                                       std::make_unique<InputRandom>(input));
  std::map<std::string, std::shared_ptr<DroppingLink>> links;
  const std::array<std::string, 3> players = {"p0", "p1", "p2"};
  for (const auto& id : players) ledger.Add(id, 100 * (1 + input.Byte()), input.Pick(6));

  const auto conserved = [&] {
    fuzz::Check(ledger.Total() + table->Pot() == ledger.BroughtIn(), "chips not conserved");
  };
  for (int step = 0; step < 400 && !input.Empty(); ++step) {
    const std::string& id = players[input.Pick(players.size())];
    switch (input.Pick(6)) {
      case 0:
        links[id] = std::make_shared<DroppingLink>();
        table->Join(id, links[id]);
        break;
      case 1:
        if (links.count(id)) table->Disconnected(id, links[id].get());
        break;
      case 2:
        scheduler.AdvanceBy(std::chrono::milliseconds(50 * input.Byte()));
        break;
      default: {
        const std::string event = kEvents[input.Pick(kEvents.size())];
        table->OnPlayerEvent(id, event, Payload(input, event));
      }
    }
    scheduler.RunReady();
    conserved();
  }
  scheduler.AdvanceBy(std::chrono::minutes(2));
  conserved();
  table->Close();
  handle->Clear();
  scheduler.RunReady();
  return 0;
}
