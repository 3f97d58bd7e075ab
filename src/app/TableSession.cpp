/*
 * Start first settles where the server is, embedded or configured, and writes its address and keys
 * into the deployment; the clients, the context and the scenes are then built from that. The scene
 * callbacks keep the session's view of the run current: a built table sets the connection and view
 * pointers, and a built menu or another loaded scene clears them. Owner hooks run after the
 * session has updated its own state, so they can use its accessors. Failures are logged and passed
 * to the owner, while start-up errors leave as exceptions.
 */
#include "app/TableSession.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <initializer_list>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "wire/PlayerData.h"
#include "lobby/AudioManager.h"
#include "lobby/InAppValues.h"
#include "scenes/MainMenuScene.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "scenes/SlotsScene.h"
#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/bundle/BundleCache.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/DesktopServices.h"
#include "platform/socketio/SocketIoClient.h"
#include "platform/text/LegacyDevanagari.h"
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
  // A missing file, unreadable text or a port outside 1024 to 65535 all give 0, which
  // StartEmbeddedServer takes as having no earlier port to try.
  if (!(in >> port) || port < 1024 || port > 65535) return 0;
  return port;
}

Services MakeServices(const TableSessionOptions& options, Engine& engine) {
  std::filesystem::create_directories(options.dataFolder);
  DesktopServiceOptions desktop{options.dataFolder, options.openSystemBrowser, options.analytics};
  desktop.engine = &engine;
  return MakeDesktopServices(desktop);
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

// The deployment and the services are made from options_, because the parameter has been moved
// from by then. This relies on options_ being declared before them in the class.
TableSession::TableSession(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                           TableSessionOptions options, Hooks hooks)
    : engine_(engine),
      scenes_(scenes),
      settings_(settings),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      deployment_(options_.deployment),
      services_(std::make_unique<Services>(MakeServices(options_, engine_))) {}

// Pumping stops first, so no HTTP callback runs into half-destroyed objects. Whatever uses the
// HTTP client goes before the client itself, and the social login before the browser it refers to.
// The embedded server, if there is one, stops last, once its clients are gone.
TableSession::~TableSession() {
  httpPump_.Reset();
  store_.reset();
  context_.reset();
  services_->purchases.reset();  // the store layer asks through the Http
  bundles_.reset();
  services_->socialLogin.reset();  // and so do the social login and the headless browser
  services_->browser.reset();
  http_.reset();
  if (server_) server_->Stop();
}

void TableSession::Start() {
  if (options_.server.empty())
    StartServer();
  else
    ConfigureServer();
  // Validation waits until one of the branches above has filled in the server's address, port and
  // keys.
  deployment_.Validate();
  BuildContext();
  RegisterScenes();
}

const std::string& TableSession::LocalPlayerId() const {
  return context_->gameManager->localPlayerID;
}

std::shared_future<std::shared_ptr<server::GameServer>> TableSession::StartServerAside(
    TableSessionOptions options) {
  // The options are moved into the task because it outlives this call. A future from std::async
  // blocks in the destructor of its last copy, so dropping it early waits for the server to finish
  // starting.
  return std::async(std::launch::async, [options = std::move(options)] {
    return StartEmbeddedServer(options);
  });
}

// The server takes the port it had last time when it is free, so that the addresses of its
// pictures stay the same and a second start finds its picture cache up to date.
std::shared_ptr<server::GameServer> TableSession::StartEmbeddedServer(
    const TableSessionOptions& options) {
  const std::filesystem::path folder = options.dataFolder / "server";
  server::ServerConfig config;
  config.fastPace = options.fastServer;
  if (options.startChips > 0) config.startChips = options.startChips;
  config.port = LastPort(folder);
  try {
    auto server = std::make_shared<server::GameServer>(config, folder);
    server->Start();
    return server;
  } catch (const std::exception& e) {
    // With a remembered port, an exception leads to one more try with port 0. If the port was
    // already 0 there is nothing else to try, and the exception goes to the caller.
    if (config.port == 0) throw;
    spdlog::info("port {} is taken ({}): the local server takes another", config.port, e.what());
  }
  config.port = 0;
  auto server = std::make_shared<server::GameServer>(config, folder);
  server->Start();
  return server;
}

void TableSession::StartServer() {
  // get() waits for a server started aside and rethrows an exception from its thread, so both ways
  // of starting fail alike.
  server_ = options_.embeddedServer.valid() ? options_.embeddedServer.get()
                                            : StartEmbeddedServer(options_);
  // The future's shared state holds a pointer to the server too; letting go of this copy keeps the
  // options from extending the server's life.
  options_.embeddedServer = {};
  const std::filesystem::path folder = options_.dataFolder / "server";
  // Written after the start, when the real port is known even if 0 was asked for; LastPort reads
  // it on the next run.
  std::ofstream(folder / "last-port") << server_->Port() << '\n';
  const server::ServerFiles& files = server_->Files();
  deployment_.serverBaseAddress = "https://" + server_->Config().publicHost;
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

// The order matters: the social login needs the HTTP client and goes into the services before the
// context receives both. The URL object must exist before the connectivity check asks it for the
// base address.
void TableSession::BuildContext() {
  HttpSettings http;
  http.caFile = deployment_.caFile;
  http_ = std::make_unique<HttpClient>(http);
  httpPump_ = engine_.AddPump([this] { http_->Pump(); });
  bundles_ = std::make_unique<BundleCache>(*http_, options_.dataFolder / "bundles");
  InstallSocialLogin();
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
  InstallStore();
}

// The language chosen on an earlier run; a first run loads its table when the player chooses.
void TableSession::LoadTextTable() {
  std::filesystem::path folder = options_.readOnlyFolder;
  if (folder.empty()) {
    // A program at /opt/game/bin/app finds its texts under /opt/game/data. If the link cannot be
    // read, the error code prevents an exception and the folder becomes "data" relative to the
    // working directory.
    std::error_code error;
    folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "data";
  }
  LocalizationManager& texts = context_->MakeLocalizationManager(folder / "text");
  texts._hiFont = LegacyDevanagari::kFontName;
  if (!settings_.HasKey(settings_keys::kLanguage)) return;
  // Only a stored 1 selects Hindi; any other stored value loads the English table.
  const bool hindi = settings_.GetInt(settings_keys::kLanguage) == 1;
  texts.LoadLocalizedText(hindi ? LocalizationManager::kHindiTable : LocalizationManager::kEnglishTable,
                          false);
}

void TableSession::RegisterScenes() {
  LoadingScene::Options loading;
  if (options_.fastServer) loading.timer = 1.f;  // tests: the bar's fill is pacing, not work
  LoadingScene::Register(scenes_, *context_, loading);
  SelectLanguageScene::Register(scenes_, *context_);
  LoginScene::Register(scenes_, *context_);
  MainMenuScene::Options menu;
  menu.hooks = EconomyHooks(hooks_.menuHooks);
  menu.onBuilt = [this](const MainMenuView& view) { OnMenuBuilt(view); };
  MainMenuScene::Register(scenes_, *context_, std::move(menu));
  TableScene::Options table;
  table.bundles = bundles_.get();
  table.downloadEmojisAtStart = true;
  // Runs when a socket is wanted, not at registration, so the host, port and cookies are those the
  // login has left by then.
  table.makeSocket = [this] {
    SocketIoSettings settings;
    settings.caFile = deployment_.caFile;
    // The login session goes with the upgrade as it goes with every REST request.
    const GameManager& gm = *context_->gameManager;
    settings.cookie = http_->CookieHeader(TableSocketAddress(gm.host, gm.port));
    auto socket = std::make_unique<SocketIoClient>(settings);
    socket->On(SocketIoClient::kCertificateError, [this](const std::string& why) {
      Fail("the table server's certificate failed verification: " + why);
    });
    return socket;
  };
  table.onBuilt = [this](const TableSceneView& view, NetworkManager& net) { OnTableBuilt(view, net); };
  TableScene::Register(scenes_, *context_, std::move(table));
  SlotsScene::Register(scenes_, *context_, [this](SlotsManager& slots) {
    if (hooks_.onSlotsBuilt) hooks_.onSlotsBuilt(slots);
  });
  scenes_.onSceneLoaded.AddListener([this, alive = std::weak_ptr<bool>(alive_)](Scene& s) {
    if (!alive.expired()) OnSceneLoaded(s.Name());
  });
}

// The table scene's connection and views end with it.
void TableSession::OnSceneLoaded(const std::string& name) {
  if (name != context_->url->MAIN_MENU_SCENE) bonus_ = nullptr;
  // The table scene returns early to keep what OnTableBuilt stores. Any other scene drops the
  // connection pointer and the view copy, so Net() and View() do not point into a table that has
  // ended.
  if (name == context_->url->TABLE_SCENE) return;
  net_ = nullptr;
  view_.reset();
}

RestRequestOptions TableSession::Failing(std::string what, std::string logTag) {
  RestRequestOptions options;
  options.logTag = std::move(logTag);
  // The description is captured by value because the callback runs after this call has returned;
  // the captured session must still exist then.
  options.failed = [this, what](const HttpResult& r) { Fail(what + " failed: " + r.reason); };
  return options;
}

void TableSession::Fail(const std::string& why) {
  spdlog::error("table session: {}", why);
  if (hooks_.onFailed) hooks_.onFailed(why);
}

// The old table's pointers are cleared and the bonuses connected before the owner's hook, which
// may act on the menu at once.
void TableSession::OnMenuBuilt(const MainMenuView& view) {
  net_ = nullptr;  // the table scene has ended
  view_.reset();
  ConnectBonusToMenu(view);
  if (hooks_.onMenu) hooks_.onMenu(view);
}

void TableSession::OnTableBuilt(const TableSceneView& view, NetworkManager& net) {
  net_ = &net;
  // The view is copied, so View() does not depend on the caller's object; the elements it points
  // to still belong to the scene. The connection is only borrowed.
  view_ = std::make_unique<TableSceneView>(view);
  ConnectStoreToTable(*view_);
  // Set before the owner's hook, so an owner that starts playing there misses no handled event.
  net.onHandled = [this](const TableEvent& event, bool completed) {
    if (hooks_.onHandled) hooks_.onHandled(event, completed);
  };
  if (hooks_.onTableBuilt) hooks_.onTableBuilt(*view_, net);
}

}  // namespace kp
