#include "app/Autoplay.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <utility>

#include "app/PrivateTableGuest.h"
#include "app/EconomyRun.h"
#include "app/TableBot.h"
#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "scenes/TableSceneBuilder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "platform/services/Services.h"
#include "table/TableElements.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableEvent.h"
#include "format/NumberFormat.h"

namespace kp {

Autoplay::Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                   AutoplayOptions options)
    : engine_(engine),
      options_(std::move(options)),
      session_(engine, scenes, settings, options_, Hooks()) {}

Autoplay::~Autoplay() {
  purchase_.reset();
  guest_.reset();
  bot_.reset();
  watch_.Reset();
}

TableSession::Hooks Autoplay::Hooks() {
  TableSession::Hooks hooks;
  hooks.onTableBuilt = [this](const TableSceneView& view, NetworkManager& net) {
    OnTableBuilt(view, net);
  };
  hooks.onHandled = [this](const TableEvent& event, bool completed) { OnHandled(event, completed); };
  hooks.onFailed = [this](const std::string& why) { Fail(why, true); };
  // What the purchase journal holds, and a product to buy, come before the table.
  hooks.onLoggedIn = [this](const PlayerDataResponse&) { return purchase_->OnLoggedIn(); };
  hooks.onLeft = [this](const std::string& scene) {
    bot_.reset();
    if (!finished_) Fail("the table sent the player away to " + scene, true);
  };
  return hooks;
}

void Autoplay::Start() {
  session_.Start();
  purchase_ = std::make_unique<EconomyRun>(engine_, session_, options_.buy, options_.stopAfterReceipt,
                                            [this](std::string why) { Fail(std::move(why)); });
  deadline_ = engine_.UnscaledTime() + options_.secondsPerGame * (options_.games + 1);
  watch_ = engine_.AddUpdate([this] { Watch(); });
}

void Autoplay::OnTableBuilt(const TableSceneView& view, NetworkManager& net) {
  bot_ = std::make_unique<TableBot>(engine_, view, 7u);
  net.socket->On("tableResponse", [this](const std::string&) { ++received_; });
}

void Autoplay::OnHandled(const TableEvent& event, bool completed) {
  ++handled_;
  const std::string& kind = event.Data().responseMessage;
  std::printf("push %-22s %s%s\n", kind.c_str(), SeatLine().c_str(), Refusal(event).c_str());
  std::fflush(stdout);
  if (!completed) Fail("the handler of \"" + kind + "\" failed");
  InviteGuest();
  if (kind != "game_finished" || !event.Data().IsSuccess()) return;
  CheckChips(event);
  if (++games_ >= options_.games) Finish();
}

void Autoplay::InviteGuest() {
  const TableSceneView* view = session_.View();
  if (guest_ || !view || options_.table != "private") return;
  const Label* code = view->tableElements->privateTableCodeText;
  if (!code || code->text.empty()) return;
  std::printf("private table code %s: a friend joins\n", code->text.c_str());
  guest_ = std::make_unique<PrivateTableGuest>(
      session_.Context(), session_.Deployment().caFile,
      "friend-of-" + session_.GetServices().device->UniqueId(), code->text,
      [this](const std::string& why) { Fail(why, true); });
}

// The embedded server's ledger, else what the configured server says in its own push.
std::string Autoplay::ServerRecord(const TableEvent& event) {
  const std::string& id = session_.LocalPlayerId();
  if (server::GameServer* server = session_.EmbeddedServer()) {
    if (auto account = server->Ledger().Find(id)) return std::to_string(account->chips);
    return "";
  }
  for (std::size_t i = 0; i < event.EntryCount(); ++i)
    if (event.Entry(i).playerId == id) return event.Entry(i).chips;
  return "";
}

void Autoplay::CheckChips(const TableEvent& event) {
  const PlayerElements& me = *session_.View()
                                  ->players->_players[GetPlayersWithPosition::kLocalSeat]
                                  .pController->pElements;
  const std::string record = ServerRecord(event);
  const std::string shown = me.chipsText ? me.chipsText->text : "";
  const std::string game = "game " + std::to_string(games_ + 1);
  std::string expected;
  try {
    expected = NumberFormat::FormatNumber(std::stoll(record));
  } catch (const std::exception&) {
    return Fail(game + ": the server has no record of " + session_.LocalPlayerId());
  }
  std::printf("%s finished: local chips shown %s (%s), server record %s\n", game.c_str(),
              shown.c_str(), me.chips.c_str(), record.c_str());
  if (shown != expected || me.chips != record)
    Fail(game + ": the local seat shows " + shown + " (" + me.chips + ") but the server has " +
         record);
}

// A push that is not "success" (a move the server refused, most often) says why.
std::string Autoplay::Refusal(const TableEvent& event) {
  const TableResponseData& data = event.Data();
  if (data.IsSuccess()) return "";
  return " refused (" + data.status + "): " + data.popupMessageBody;
}

std::string Autoplay::SeatLine() const {
  std::string line;
  const TableSceneView* view = session_.View();
  if (!view) return line;
  for (const Players& seat : view->players->_players) {
    const PlayerElements& e = *seat.pController->pElements;
    const bool taken = seat.playerPanelObject && seat.playerPanelObject->ActiveSelf();
    line += "| ";
    line += taken && e.chipsText ? e.chipsText->text : std::string("-");
    line += " ";
  }
  return line;
}

void Autoplay::Watch() {
  if (finished_) return;
  if (engine_.UnscaledTime() > deadline_)
    Fail("timed out after " + std::to_string(games_) + " games", true);
}

void Autoplay::Fail(std::string why, bool fatal) {
  spdlog::error("autoplay: {}", why);
  failures_.push_back(std::move(why));
  if (fatal || !session_.Net() || failures_.size() > 20) finished_ = true;
}

void Autoplay::Finish() {
  NetworkManager* net = session_.Net();
  const std::uint64_t queued = net ? net->networkResponses.size() : 0;
  std::printf("played %d games: %llu pushes received, %llu handled, %llu still queued, %d presses\n",
              games_, static_cast<unsigned long long>(received_),
              static_cast<unsigned long long>(handled_), static_cast<unsigned long long>(queued),
              bot_ ? bot_->presses : 0);
  if (guest_) std::printf("the friend at the private table made %d moves\n", guest_->moves);
  if (received_ != handled_ + queued)
    Fail(std::to_string(received_ - handled_ - queued) + " pushes were dropped");
  finished_ = true;
}

}  // namespace kp
