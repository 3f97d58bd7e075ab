#include "app/App.h"

#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/GameWindow.h"
#include "app/TableSession.h"
#include "app/TableWatch.h"
#include "backend/DeploymentSettings.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"

namespace kp {

namespace {

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int) { quitSignal = 1; }

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void SetIfEmpty(std::string& value, const std::string& fallback) {
  if (value.empty()) value = fallback;
}

}  // namespace

App::App() = default;

// Whatever draws or watches the scenes ends first, then the scenes, then the session that holds
// their context and services, then the window those services draw in.
App::~App() {
  watch_.reset();
  scenes_.reset();
  autoplay_.reset();
  session_.reset();
  window_.reset();
  settings_.reset();
  engine_.reset();
}

bool App::NoDisplay() { return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"); }

void App::AddOptions(CLI::App& cli) {
  cli.add_flag("--headless", options_.headless,
               "Run without a window (chosen by itself when there is no display); a bot plays");
  cli.add_option("--frames", options_.frames, "Run this many frames, then exit")
      ->check(CLI::PositiveNumber);
  cli.add_option("--data-dir", options_.dataFolder,
                 "Folder for the settings and caches (default: the user's data folder)");
  AddAutoplayOptions(cli);
  AddServerOptions(cli);
  AddWindowOptions(cli);
}

void App::AddAutoplayOptions(CLI::App& cli) {
  AutoplayOptions& a = options_.autoplayOptions;
  cli.add_flag("--autoplay", options_.autoplay,
               "Play games at a table with a bot at the local seat, then exit");
  cli.add_option("--table", a.table, "Kind of table to play at")
      ->check(CLI::IsMember({"limit", "nolimit", "variation_limit", "variation_nolimit",
                             "private", "OLC"}));
  cli.add_option("--games", a.games, "Games to play with --autoplay")->check(CLI::PositiveNumber);
  cli.add_flag("--fast", a.fastServer, "The embedded local server plays at the fast test pace");
}

void App::AddServerOptions(CLI::App& cli) {
  AutoplayOptions& a = options_.autoplayOptions;
  cli.add_option("--config", options_.configFile,
                 "TOML file whose [deployment] table names the server, its key, IV and CA")
      ->check(CLI::ExistingFile);
  cli.add_option("--server", a.server,
                 "A game server (https://host:port) instead of the embedded local one");
  cli.add_option("--key,--cipher-key", a.cipherKey,
                 "The server's cipher key (32 characters; --config keeps it off the command line)");
  cli.add_option("--iv,--cipher-iv", a.cipherIv, "The server's cipher IV (16 characters)");
  cli.add_option("--ca,--ca-file", a.caFile, "CA certificate the server is signed by")
      ->check(CLI::ExistingFile);
}

void App::AddWindowOptions(CLI::App& cli) {
  cli.add_flag("--software", options_.softwareRenderer,
               "Draw with SDL's software renderer even where a GPU is present");
  cli.add_option("--screenshot-when-dealt", options_.screenshotWhenDealt,
                 "Save the window as a PNG once the local seat has its cards, and say so");
  cli.add_flag("--print-turns", options_.printTurns,
               "At each turn of the local player, print where the Pack button is in the window");
}

int App::Run(int argc, char** argv) {
  CLI::App cli{"kesmarilo: Teen Patti card game"};
  AddOptions(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  try {
    ChooseMode();
    ReadConfigFile();
    Start();
  } catch (const std::exception& e) {
    spdlog::error("{}", e.what());
    return 1;
  }
  const std::uint64_t frames = Loop();
  spdlog::info("ran {} frames{}", frames, options_.headless ? " headless" : "");
  return ExitCode();
}

void App::ChooseMode() {
  if (!options_.headless && NoDisplay()) {
    spdlog::info("no display: running headless, with a bot at the local seat");
    options_.headless = true;
  }
  if (options_.headless) options_.autoplay = true;
}

void App::ReadConfigFile() {
  if (options_.configFile.empty()) return;
  DeploymentSettings file;
  file.ReadTomlFile(options_.configFile);
  AutoplayOptions& a = options_.autoplayOptions;
  if (a.server.empty() && !file.serverBaseAddress.empty())
    a.server = file.serverBaseAddress + ":" + file.port;
  SetIfEmpty(a.cipherKey, file.cipherKey);
  SetIfEmpty(a.cipherIv, file.cipherIv);
  SetIfEmpty(a.caFile, file.caFile);
}

void App::Start() {
  engine_ = std::make_unique<Engine>();
  const std::filesystem::path folder =
      options_.dataFolder.empty() ? SettingsStore::DataFolder() : options_.dataFolder;
  settings_ = std::make_unique<SettingsStore>(folder / "settings.db");
  scenes_ = std::make_unique<SceneManager>(*engine_);
  if (!options_.headless)
    window_ = std::make_unique<GameWindow>(*engine_, *scenes_, options_.softwareRenderer);
  if (options_.autoplay)
    StartAutoplay(folder);
  else
    StartSession(folder);
  RegisterScenes();
  scenes_->LoadImmediately(firstScene_);
}

void App::StartAutoplay(const std::filesystem::path& folder) {
  options_.autoplayOptions.dataFolder = folder;
  autoplay_ = std::make_unique<Autoplay>(*engine_, *scenes_, *settings_, options_.autoplayOptions);
  firstScene_ = Autoplay::kWaitScene;
  autoplay_->Start();
}

// The player at the table, with the mouse. With no lobby yet, a table that sends the player
// away (leaving, out of chips, booted) ends the app, as does a server that cannot be reached.
void App::StartSession(const std::filesystem::path& folder) {
  TableSessionOptions options = options_.autoplayOptions;
  options.dataFolder = folder;
  options.openSystemBrowser = true;
  TableSession::Hooks hooks;
  hooks.onFailed = [this](const std::string&) {
    sessionFailed_ = true;
    engine_->Quit();
  };
  hooks.onLeft = [this](const std::string& scene) {
    spdlog::info("the table sent the player to {}: closing", scene);
    engine_->Quit();
  };
  session_ = std::make_unique<TableSession>(*engine_, *scenes_, *settings_, std::move(options),
                                            std::move(hooks));
  window_->InstallServices(session_->GetServices());
  firstScene_ = TableSession::kWaitScene;
  session_->Start();
  WatchTable();
}

void App::WatchTable() {
  if (options_.screenshotWhenDealt.empty() && !options_.printTurns) return;
  TableWatch::Window window;
  window.saveScreenshot = [this](const std::filesystem::path& path) {
    return window_->SaveScreenshot(path);
  };
  window.canvasToWindow = [this](Vec2 p) { return window_->CanvasToWindow(p); };
  watch_ = std::make_unique<TableWatch>(*engine_, *session_, std::move(window),
                                        options_.screenshotWhenDealt, options_.printTurns);
}

void App::RegisterScenes() {
  if (scenes_->IsRegistered(firstScene_)) return;
  scenes_->Register(kBootScene, [](Scene& scene) {
    ViewElement& title = scene.Root().CreateChild("title");
    title.AddComponent<Label>().text = "kesmarilo";
  });
}

std::uint64_t App::Loop() {
  quitSignal = 0;
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
  return engine_->RunRealtime(options_.frames, [this] {
    return quitSignal == 0 && !(autoplay_ && autoplay_->Finished());
  });
}

int App::ExitCode() const {
  if (autoplay_) return autoplay_->ExitCode();
  return sessionFailed_ ? 1 : 0;
}

}  // namespace kp
