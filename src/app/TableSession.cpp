#include "app/TableSession.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <initializer_list>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "wire/TableData.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/DesktopServices.h"
#include "platform/socketio/SocketIoClient.h"
#include "platform/text/LegacyDevanagari.h"
#include "app/StandInMainMenu.h"
#include "backend/LocalizationManager.h"
#include "backend/LoginManager.h"
#include "backend/SettingsKeys.h"
#include "platform/store/SettingsStore.h"
#include "scenes/ConnectivityWatch.h"
#include "scenes/LoadingScene.h"
#include "scenes/LoginScene.h"
#include "scenes/SelectLanguageScene.h"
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

std::int64_t LastPort(const std::filesystem::path& folder) {
  std::int64_t port = 0;
  std::ifstream in(folder / "last-port");
  if (!(in >> port) || port < 1024 || port > 65535) return 0;
  return port;
}

Services MakeServices(const TableSessionOptions& options) {
  std::filesystem::create_directories(options.dataFolder);
  return MakeDesktopServices({options.dataFolder, options.openSystemBrowser, options.analytics});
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
  context_.reset();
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
}

const std::string& TableSession::LocalPlayerId() const {
  return context_->gameManager->localPlayerID;
}

// The server takes the port it had last time when it is free, so that the addresses of its
// pictures stay the same and a second start finds its picture cache up to date.
void TableSession::StartServer() {
  const std::filesystem::path folder = options_.dataFolder / "server";
  server::ServerConfig config;
  config.fastPace = options_.fastServer;
  config.port = LastPort(folder);
  try {
    server_ = std::make_unique<server::GameServer>(config, folder);
    server_->Start();
  } catch (const std::exception& e) {
    if (config.port == 0) throw;
    spdlog::info("port {} is taken ({}): the local server takes another", config.port, e.what());
    server_.reset();
    config.port = 0;
    server_ = std::make_unique<server::GameServer>(config, folder);
    server_->Start();
  }
  std::ofstream(folder / "last-port") << server_->Port() << '\n';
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
  context_->MakeAnalytics();
  GameManagerSettings settings;
  settings.versionNumber = kGameVersion;
  settings.pushAppId = deployment_.pushAppId;
  settings.hindiFont = settings.defaulthindiFont = LegacyDevanagari::kFontName;
  context_->MakeGameManager(settings).type = options_.table;
  context_->MakeLoginManager();
  LoadTextTable();
  // The speed check downloads one of the server's own pictures: offline there is no public page.
  ConnectivityWatch::Make(*context_, context_->url->BASE_URL() + "velden-images/profile_image_0.png");
  AudioManager::Make(*context_);
}

// The language chosen on an earlier run; a first run loads its table when the player chooses.
void TableSession::LoadTextTable() {
  std::filesystem::path folder = options_.readOnlyFolder;
  if (folder.empty()) {
    std::error_code error;
    folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "data";
  }
  LocalizationManager& texts = context_->MakeLocalizationManager(folder / "text");
  texts._hiFont = LegacyDevanagari::kFontName;
  if (!settings_.HasKey(settings_keys::kLanguage)) return;
  const bool hindi = settings_.GetInt(settings_keys::kLanguage) == 1;
  texts.LoadLocalizedText(hindi ? LocalizationManager::kHindiTable : LocalizationManager::kEnglishTable,
                          false);
}

void TableSession::RegisterScenes() {
  const URL& url = *context_->url;
  LoadingScene::Options loading;
  if (options_.fastServer) loading.timer = 1.f;  // tests: the bar's fill is pacing, not work
  LoadingScene::Register(scenes_, *context_, loading);
  SelectLanguageScene::Register(scenes_, *context_);
  LoginScene::Register(scenes_, *context_);
  StandInMainMenu::Register(scenes_, url.MAIN_MENU_SCENE, [this] { OnMainMenu(); });
  TableScene::Options table;
  table.makeSocket = [this] {
    SocketIoSettings settings;
    settings.caFile = deployment_.caFile;
    return std::make_unique<SocketIoClient>(settings);
  };
  table.onBuilt = [this](const TableSceneView& view, NetworkManager& net) { OnTableBuilt(view, net); };
  TableScene::Register(scenes_, *context_, std::move(table));
  scenes_.onSceneLoaded.AddListener([this, alive = std::weak_ptr<bool>(alive_)](Scene& s) {
    if (!alive.expired()) OnSceneLoaded(s.Name());
  });
}

// The table scene's connection and views end with it.
void TableSession::OnSceneLoaded(const std::string& name) {
  if (name == context_->url->TABLE_SCENE) return;
  atTable_ = false;
  net_ = nullptr;
  view_.reset();
}

// Coming from a table, the player was sent away; else the login has just let them in.
void TableSession::OnMainMenu() {
  if (std::exchange(atTable_, false)) {
    if (hooks_.onLeft) hooks_.onLeft(context_->url->MAIN_MENU_SCENE);
    return;
  }
  AskTableList();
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
  atTable_ = true;
  net_ = &net;
  view_ = std::make_unique<TableSceneView>(view);
  net.onHandled = [this](const TableEvent& event, bool completed) {
    if (hooks_.onHandled) hooks_.onHandled(event, completed);
  };
  if (hooks_.onTableBuilt) hooks_.onTableBuilt(*view_, net);
}

}  // namespace kp
