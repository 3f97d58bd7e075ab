#include "app/TableSession.h"

#include "app/LoginValues.h"

#include <spdlog/spdlog.h>

#include <initializer_list>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "wire/TableData.h"
#include "lobby/AudioManager.h"
#include "lobby/InAppValues.h"
#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/DesktopServices.h"
#include "platform/socketio/SocketIoClient.h"
#include "scenes/TableScene.h"
#include "scenes/TableSceneBuilder.h"
#include "server/bootstrap/GameServer.h"

namespace kp {

namespace {

// "https://host:port" into the base address and the port.
std::pair<std::string, std::string> SplitServer(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon < 8) return {address, "8443"};
  return {address.substr(0, colon), address.substr(colon + 1)};
}

Services MakeServices(const TableSessionOptions& options) {
  std::filesystem::create_directories(options.dataFolder);
  return MakeDesktopServices({options.dataFolder, options.openSystemBrowser});
}

}  // namespace

std::string TableSession::RequestJson(
    std::initializer_list<std::pair<const char*, std::string>> fields) {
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

std::string TableSession::GuestLoginRequest(const std::string& device) {
  return RequestJson({{"playerId", device}, {"type", device}, {"type_facebook", "false"},
                      {"deviceType", "Android"}, {"notificationID", "123"}, {"name", device},
                      {"deviceId", device}});
}

TableSession::TableSession(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                           TableSessionOptions options, Hooks hooks)
    : engine_(engine),
      scenes_(scenes),
      settings_(settings),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      deployment_(options_.deployment),
      services_(std::make_unique<Services>(MakeServices(options_))) {}

TableSession::~TableSession() {
  httpPump_.Reset();
  store_.reset();
  context_.reset();
  services_->purchases.reset();  // the store layer asks through the Http
  http_.reset();
  if (server_) server_->Stop();
}

void TableSession::Start() {
  if (options_.server.empty())
    StartServer();
  else
    ConfigureServer();
  deployment_.Validate();
  BuildContext();
  RegisterScenes();
  Login();
}

const std::string& TableSession::LocalPlayerId() const {
  return context_->gameManager->localPlayerID;
}

void TableSession::StartServer() {
  server::ServerConfig config;
  config.port = 0;
  config.fastPace = options_.fastServer;
  if (options_.startChips > 0) config.startChips = options_.startChips;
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

void TableSession::ConfigureServer() {
  std::tie(deployment_.serverBaseAddress, deployment_.port) = SplitServer(options_.server);
  deployment_.cipherKey = options_.cipherKey;
  deployment_.cipherIv = options_.cipherIv;
  deployment_.caFile = options_.caFile;
}

void TableSession::BuildContext() {
  HttpSettings http;
  http.caFile = deployment_.caFile;
  http_ = std::make_unique<HttpClient>(http);
  httpPump_ = engine_.AddPump([this] { http_->Pump(); });
  context_ = std::make_unique<GameContext>(engine_, scenes_, settings_, *http_, *services_,
                                           deployment_);
  context_->MakeURL();
  context_->MakeGameManager(GameManagerSettings{});
  AudioManager::Make(*context_);
  InstallStore();
}

void TableSession::RegisterScenes() {
  const URL& url = *context_->url;
  if (!scenes_.IsRegistered(kWaitScene)) scenes_.Register(kWaitScene, [](Scene&) {});
  RegisterAwayScene(url.MAIN_MENU_SCENE);
  RegisterAwayScene(url.LOADING_SCENE);
  TableScene::Options table;
  table.makeSocket = [this] {
    SocketIoSettings settings;
    settings.caFile = deployment_.caFile;
    return std::make_unique<SocketIoClient>(settings);
  };
  table.onBuilt = [this](const TableSceneView& view, NetworkManager& net) { OnTableBuilt(view, net); };
  TableScene::Register(scenes_, *context_, std::move(table));
}

// Where the table sends a leaving player; a scene the app registered itself is kept.
void TableSession::RegisterAwayScene(const std::string& name) {
  if (scenes_.IsRegistered(name)) return;
  scenes_.Register(name, [this, name](Scene&) {
    net_ = nullptr;  // the table scene has ended
    view_.reset();
    if (hooks_.onLeft) hooks_.onLeft(name);
  });
}

RestRequestOptions TableSession::Failing(std::string what, std::string logTag) {
  RestRequestOptions options;
  options.logTag = std::move(logTag);
  options.failed = [this, what](const HttpResult& r) { Fail(what + " failed: " + r.reason); };
  return options;
}

void TableSession::Fail(const std::string& why) {
  spdlog::error("table session: {}", why);
  if (hooks_.onFailed) hooks_.onFailed(why);
}

void TableSession::Login() {
  GameManager& gm = *context_->gameManager;
  const std::string request = GuestLoginRequest(services_->device->UniqueId());
  URL& url = *context_->url;
  url.GetRecord<PlayerData>(url.USER_LOGIN_API, request, [this, &gm](const PlayerData& answer) {
    if (!answer.IsSuccess()) return Fail("login refused: " + answer.popupMessageBody);
    const PlayerDataResponse& me = answer.response;
    gm.localPlayerID = me.playerId;
    gm.localPlayerName = me.name;
    LoginValues::Apply(gm, me);
    spdlog::info("logged in as {} with {} chips", me.playerId, me.chips);
    if (hooks_.onLoggedIn && hooks_.onLoggedIn(me)) return;
    if (!me.host.empty() && !me.tbid.empty())
      return OpenTable(me.host, me.port, me.tbid, options_.table, "");
    AskTableList();
  }, Failing("login"));
}

void TableSession::JoinTable() { AskTableList(); }

void TableSession::AskTableList() {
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

void TableSession::AskTable(const std::string& bootAmount) {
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

void TableSession::OpenTable(const std::string& host, const std::string& port,
                             const std::string& tbid, const std::string& type,
                             const std::string& boot) {
  GameManager& gm = *context_->gameManager;
  gm.host = host;
  gm.port = port;
  gm.tbid = tbid;
  gm.type = type;
  gm.tblBootedAmount = boot;
  scenes_.Load(context_->url->TABLE_SCENE);
}

void TableSession::OnTableBuilt(const TableSceneView& view, NetworkManager& net) {
  net_ = &net;
  view_ = std::make_unique<TableSceneView>(view);
  ConnectStoreToTable(*view_);
  net.onHandled = [this](const TableEvent& event, bool completed) {
    if (hooks_.onHandled) hooks_.onHandled(event, completed);
  };
  if (hooks_.onTableBuilt) hooks_.onTableBuilt(*view_, net);
}

}  // namespace kp
