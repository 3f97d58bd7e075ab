#include "app/Autoplay.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "app/TableBot.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "backend/records/PlayerData.h"
#include "backend/records/SocketData.h"
#include "backend/records/TableData.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/DesktopServices.h"
#include "platform/socketio/SocketIoClient.h"
#include "scenes/TableScene.h"
#include "scenes/TableSceneBuilder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableEvent.h"
#include "table/format/NumberFormat.h"

namespace kp {

namespace {

// A request record: every value a text, in the order given.
std::string RequestJson(std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  for (const auto& [name, value] : fields) {
    w.Key(name);
    w.String(value);
  }
  w.EndObject();
  return out;
}

// "https://host:port" into the base address and the port.
std::pair<std::string, std::string> SplitServer(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon < 8) return {address, "8443"};
  return {address.substr(0, colon), address.substr(colon + 1)};
}

}  // namespace

Autoplay::Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                   AutoplayOptions options)
    : engine_(engine), scenes_(scenes), settings_(settings), options_(std::move(options)) {}

Autoplay::~Autoplay() {
  bot_.reset();
  watch_.Reset();
  httpPump_.Reset();
  context_.reset();
  http_.reset();
  if (server_) server_->Stop();
}

void Autoplay::Start() {
  if (options_.server.empty())
    StartServer();
  else
    ConfigureServer();
  deployment_.Validate();
  BuildContext();
  RegisterScenes();
  deadline_ = engine_.UnscaledTime() + options_.secondsPerGame * (options_.games + 1);
  watch_ = engine_.AddUpdate([this] { Watch(); });
  Login();
}

void Autoplay::StartServer() {
  server::ServerConfig config;
  config.port = 0;
  config.fastPace = options_.fastServer;
  server_ = std::make_unique<server::GameServer>(config, options_.dataFolder / "server");
  server_->Start();
  const server::ServerFiles& files = server_->Files();
  deployment_.serverBaseAddress = "https://" + config.publicHost;
  deployment_.port = std::to_string(server_->Port());
  deployment_.cipherKey = files.cipherKey;
  deployment_.cipherIv = files.cipherIv;
  deployment_.caFile = files.certFile.string();
  spdlog::info("local game server on {}", server_->BaseUrl());
}

void Autoplay::ConfigureServer() {
  std::tie(deployment_.serverBaseAddress, deployment_.port) = SplitServer(options_.server);
  deployment_.cipherKey = options_.cipherKey;
  deployment_.cipherIv = options_.cipherIv;
  deployment_.caFile = options_.caFile;
}

void Autoplay::BuildContext() {
  HttpSettings http;
  http.caFile = deployment_.caFile;
  http_ = std::make_unique<HttpClient>(http);
  httpPump_ = engine_.AddPump([this] { http_->Pump(); });
  std::filesystem::create_directories(options_.dataFolder);
  services_ = std::make_unique<Services>(MakeDesktopServices({options_.dataFolder, false}));
  context_ = std::make_unique<GameContext>(engine_, scenes_, settings_, *http_, *services_,
                                           deployment_);
  context_->MakeURL();
  context_->MakeGameManager(GameManagerSettings{});
  AudioManager::Make(*context_);
}

void Autoplay::RegisterScenes() {
  const URL& url = *context_->url;
  scenes_.Register(kWaitScene, [](Scene&) {});
  for (const std::string& away : {url.MAIN_MENU_SCENE, url.LOADING_SCENE})
    scenes_.Register(away, [this, away](Scene&) {
      net_ = nullptr;  // the table scene has ended
      view_ = nullptr;
      bot_.reset();
      if (!finished_) Fail("the table sent the player away to " + away, true);
    });
  TableScene::Options table;
  table.makeSocket = [this] {
    SocketIoSettings settings;
    settings.caFile = deployment_.caFile;
    return std::make_unique<SocketIoClient>(settings);
  };
  table.onBuilt = [this](const TableSceneView& view, NetworkManager& net) { OnTableBuilt(view, net); };
  TableScene::Register(scenes_, *context_, std::move(table));
}

RestRequestOptions Autoplay::Failing(std::string what, std::string logTag) {
  RestRequestOptions options;
  options.logTag = std::move(logTag);
  options.failed = [this, what](const HttpResult& r) { Fail(what + " failed: " + r.reason, true); };
  return options;
}

void Autoplay::Login() {
  GameManager& gm = *context_->gameManager;
  const std::string device = services_->device->UniqueId();
  const std::string request =
      RequestJson({{"playerId", device}, {"type", device}, {"type_facebook", "false"},
                   {"deviceType", "Android"}, {"notificationID", "123"}, {"name", device},
                   {"deviceId", device}});
  URL& url = *context_->url;
  url.GetRecord<PlayerData>(url.USER_LOGIN_API, request, [this, &gm](const PlayerData& answer) {
    if (!answer.IsSuccess()) return Fail("login refused: " + answer.popupMessageBody);
    const PlayerDataResponse& me = answer.response;
    gm.localPlayerID = me.playerId;
    gm.localPlayerName = me.name;
    spdlog::info("logged in as {} with {} chips", me.playerId, me.chips);
    if (!me.host.empty() && !me.tbid.empty())
      return OpenTable(me.host, me.port, me.tbid, options_.table, "");
    AskTableList();
  }, Failing("login"));
}

void Autoplay::AskTableList() {
  URL& url = *context_->url;
  const std::string request = RequestJson({{"playerId", context_->gameManager->localPlayerID}});
  url.GetRecord<TableData>(url.TABLE_LIST, request, [this](const TableData& answer) {
    if (!answer.IsSuccess()) return Fail("no table list: " + answer.popupMessageBody);
    for (const TableDataResponse& kind : answer.response)
      if (kind.type == options_.table && !kind.bootAmount.empty())
        return AskTable(kind.bootAmount.front());
    Fail("the server offers no \"" + options_.table + "\" table");
  }, Failing("table list"));
}

void Autoplay::AskTable(const std::string& bootAmount) {
  URL& url = *context_->url;
  const std::string request = RequestJson({{"playerId", context_->gameManager->localPlayerID},
                                           {"type", options_.table},
                                           {"bootAmount", bootAmount}});
  url.GetRecord<SocketData>(url.FIND_TABLE, request, [this](const SocketData& answer) {
    if (!answer.IsSuccess()) return Fail("no table found: " + answer.popupMessageBody);
    const SocketDataResponse& t = answer.response;
    OpenTable(t.host, t.port, t.tbid, t.type, t.tblBootedAmount);
  }, Failing("find table", "FIND_TABLE "));
}

void Autoplay::OpenTable(const std::string& host, const std::string& port, const std::string& tbid,
                         const std::string& type, const std::string& boot) {
  GameManager& gm = *context_->gameManager;
  gm.host = host;
  gm.port = port;
  gm.tbid = tbid;
  gm.type = type;
  gm.tblBootedAmount = boot;
  scenes_.Load(context_->url->TABLE_SCENE);
}

void Autoplay::OnTableBuilt(const TableSceneView& view, NetworkManager& net) {
  net_ = &net;
  viewCopy_ = std::make_unique<TableSceneView>(view);
  view_ = viewCopy_.get();
  bot_ = std::make_unique<TableBot>(engine_, view, 7u);
  net.socket->On("tableResponse", [this](const std::string&) { ++received_; });
  net.onHandled = [this](const TableEvent& event, bool completed) { OnHandled(event, completed); };
}

void Autoplay::OnHandled(const TableEvent& event, bool completed) {
  ++handled_;
  const std::string& kind = event.Data().responseMessage;
  std::printf("push %-22s %s\n", kind.c_str(), SeatLine().c_str());
  std::fflush(stdout);
  if (!completed) Fail("the handler of \"" + kind + "\" failed");
  if (kind != "game_finished" || !event.Data().IsSuccess()) return;
  CheckChips(event);
  if (++games_ >= options_.games) Finish();
}

void Autoplay::CheckChips(const TableEvent& event) {
  const PlayerElements& me =
      *view_->players->_players[GetPlayersWithPosition::kLocalSeat].pController->pElements;
  const std::string& id = context_->gameManager->localPlayerID;
  std::string record;
  if (server_) {
    if (auto account = server_->Ledger().Find(id)) record = std::to_string(account->chips);
  } else {
    for (std::size_t i = 0; i < event.EntryCount(); ++i)
      if (event.Entry(i).playerId == id) record = event.Entry(i).chips;
  }
  const std::string shown = me.chipsText ? me.chipsText->text : "";
  std::string expected;
  try {
    expected = NumberFormat::FormatNumber(std::stoll(record));
  } catch (const std::exception&) {
    return Fail("game " + std::to_string(games_ + 1) + ": the server has no record of " + id);
  }
  std::printf("game %d finished: local chips shown %s (%s), server record %s\n", games_ + 1,
              shown.c_str(), me.chips.c_str(), record.c_str());
  if (shown != expected || me.chips != record)
    Fail("game " + std::to_string(games_ + 1) + ": the local seat shows " + shown + " (" +
         me.chips + ") but the server has " + record);
}

std::string Autoplay::SeatLine() const {
  std::string line;
  if (!view_) return line;
  for (const Players& seat : view_->players->_players) {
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
  if (fatal || !net_ || failures_.size() > 20) finished_ = true;
}

void Autoplay::Finish() {
  const std::uint64_t queued = net_ ? net_->networkResponses.size() : 0;
  std::printf("played %d games: %llu pushes received, %llu handled, %llu still queued, %d presses\n",
              games_, static_cast<unsigned long long>(received_),
              static_cast<unsigned long long>(handled_), static_cast<unsigned long long>(queued),
              bot_ ? bot_->presses : 0);
  if (received_ != handled_ + queued)
    Fail(std::to_string(received_ - handled_ - queued) + " pushes were dropped");
  finished_ = true;
}

}  // namespace kp
