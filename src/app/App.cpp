#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/MenuWatch.h"
#include "app/TableWatch.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "lobby/FillMainMenu.h"
#include "app/WindowModule.h"
#include "platform/services/Services.h"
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

}  // namespace

App::App() = default;

// Whatever draws or watches the scenes ends first, then the scenes, then the session that holds
// their context and services, then the window those services draw in.
App::~App() {
  storeWatch_.Reset();
  menuWatch_.reset();
  watch_.reset();
  scenes_.reset();
  slots_.reset();
  autoplay_.reset();
  session_.reset();
  window_.reset();
  settings_.reset();
  engine_.reset();
}

bool App::NoDisplay() { return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"); }

int App::Run(int argc, char** argv) {
  startedAt_ = std::chrono::steady_clock::now();
  CLI::App cli{"kesmarilo: Teen Patti card game"};
  options_.AddTo(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  try {
    options_.ChooseMode(!NoDisplay());
    options_.ReadConfigFile();
    Start();
  } catch (const std::exception& e) {
    spdlog::error("{}", e.what());
    return 1;
  }
  const std::uint64_t frames = Loop();
  spdlog::info("ran {} frames{}", frames, options_.headless ? " headless" : "");
  return ExitCode();
}

void App::Start() {
  engine_ = std::make_unique<Engine>();
  const std::filesystem::path folder =
      options_.dataFolder.empty() ? SettingsStore::DataFolder() : options_.dataFolder;
  StartServerAside(folder);
  settings_ = std::make_unique<SettingsStore>(folder / "settings.db");
  scenes_ = std::make_unique<SceneManager>(*engine_);
  if (!options_.headless) OpenWindow();
  if (window_) ReportFirstFrame();
  if (options_.slots > 0)
    StartSlots(folder);
  else if (options_.autoplay)
    StartAutoplay(folder);
  else
    StartSession(folder);
  options_.autoplayOptions.embeddedServer = {};  // the session holds it now
  RegisterScenes();
  scenes_->LoadImmediately(firstScene_);
}

// The embedded server comes up on a thread of its own while the settings open and the window
// opens; the session takes it when it starts.
void App::StartServerAside(const std::filesystem::path& folder) {
  if (!options_.autoplayOptions.server.empty()) return;
  std::error_code ignored;  // a folder that cannot be made is the settings store's to report
  std::filesystem::create_directories(folder, ignored);
  TableSessionOptions options = options_.autoplayOptions;
  options.dataFolder = folder;
  if (options_.slots > 0) options.startChips = kSlotsStartChips;
  options_.autoplayOptions.embeddedServer = TableSession::StartServerAside(std::move(options));
}

// A display that is named but cannot be reached (a stale DISPLAY in an ssh session) is no
// display: the bot plays as it would without one. The window's libraries are loaded only here,
// so a headless run never carries them.
void App::OpenWindow() {
  try {
    window_ = WindowModule::OpenWindow(*engine_, *scenes_, options_.softwareRenderer);
  } catch (const std::exception& e) {
    spdlog::warn("no window ({}): running headless, with a bot at the local seat", e.what());
    options_.headless = true;
    options_.autoplay = true;
  }
}

// How long a player waits for the first picture: the frame is drawn by the time this runs.
void App::ReportFirstFrame() {
  firstFrame_ = engine_->Add(Engine::Phase::Render, [this] {
    const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - startedAt_;
    spdlog::info("first frame of {} drawn {:.0f} ms after start", scenes_->ActiveName(), since.count());
    firstFrame_.Reset();
  });
}

void App::StartAutoplay(const std::filesystem::path& folder) {
  options_.autoplayOptions.dataFolder = folder;
  autoplay_ = std::make_unique<Autoplay>(*engine_, *scenes_, *settings_, options_.autoplayOptions);
  firstScene_ = TableSession::kFirstScene;
  autoplay_->Start();
  if (window_) WatchTable(autoplay_->Session());
}

// The player in the lobby and at the table, with the mouse. A login that fails, or a server
// that sends the game back to its loading scene, ends in an alert.
void App::StartSession(const std::filesystem::path& folder) {
  TableSessionOptions options = options_.autoplayOptions;
  options.dataFolder = folder;
  options.openSystemBrowser = true;
  session_ = std::make_unique<TableSession>(*engine_, *scenes_, *settings_, std::move(options),
                                            SessionHooks());
  window_->InstallServices(session_->GetServices());
  firstScene_ = TableSession::kFirstScene;
  session_->Start();
  WatchTable(*session_);
  WatchMenu();
  ScreenshotStore();
}

TableSession::Hooks App::SessionHooks() {
  TableSession::Hooks hooks;
  hooks.onFailed = [this](const std::string& why) {
    sessionFailed_ = true;
    OfferToClose("The game server could not seat you (" + why + ").");
  };
  hooks.onMenu = [this](const MainMenuView& view) {
    if (menuWatch_) menuWatch_->OnMenu(view);
  };
  return hooks;
}

void App::OfferToClose(const std::string& why) {
  session_->GetServices().alert->Show("Teen Patti", why,
                                      AlertButton{"Close", [this] { engine_->Quit(); }});
}

TableWatch::Window App::WatchedWindow() {
  TableWatch::Window window;
  window.saveScreenshot = [this](const std::filesystem::path& path) {
    return window_->SaveScreenshot(path);
  };
  window.centreInWindow = [this](const ViewElement& e) { return window_->CentreInWindow(e); };
  return window;
}

void App::WatchTable(TableSession& session) {
  if (options_.screenshotWhenDealt.empty() && !options_.printTurns && options_.sceneScreenshots.empty())
    return;
  watch_ = std::make_unique<TableWatch>(*engine_, session, WatchedWindow(),
                                        options_.screenshotWhenDealt, options_.printTurns);
  watch_->ShootScenes(options_.sceneScreenshots);
  scenes_->onSceneLoaded.AddListener([this](Scene& scene) {
    if (!watch_) return;
    watch_->PrintSceneButtons(scene.Root());
    watch_->SceneLoaded(scene.Name());
  });
}

void App::WatchMenu() {
  if (options_.screenshotMenu.empty() && !options_.printMenu) return;
  menuWatch_ = std::make_unique<MenuWatch>(*engine_, *scenes_, WatchedWindow(),
                                           options_.screenshotMenu, options_.printMenu);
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
    return quitSignal == 0 && !(autoplay_ && autoplay_->Finished()) &&
           !(slots_ && options_.autoplay && slots_->Finished());
  });
}

int App::ExitCode() const {
  if (autoplay_) return autoplay_->ExitCode();
  if (slots_) return slots_->ExitCode();
  return sessionFailed_ ? 1 : 0;
}

}  // namespace kp
