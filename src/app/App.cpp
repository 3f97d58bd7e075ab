#include "app/App.h"

#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/TableWatch.h"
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
  settings_ = std::make_unique<SettingsStore>(folder / "settings.db");
  scenes_ = std::make_unique<SceneManager>(*engine_);
  if (!options_.headless) OpenWindow();
  if (options_.slots > 0)
    StartSlots(folder);
  else if (options_.autoplay)
    StartAutoplay(folder);
  else
    StartSession(folder);
  RegisterScenes();
  scenes_->LoadImmediately(firstScene_);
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

void App::StartAutoplay(const std::filesystem::path& folder) {
  options_.autoplayOptions.dataFolder = folder;
  autoplay_ = std::make_unique<Autoplay>(*engine_, *scenes_, *settings_, options_.autoplayOptions);
  firstScene_ = Autoplay::kWaitScene;
  autoplay_->Start();
}

// The player at the table, with the mouse. There is no lobby yet: a table that cannot be
// reached, or that sends the player away (leaving, out of chips, booted), ends in an alert.
void App::StartSession(const std::filesystem::path& folder) {
  TableSessionOptions options = options_.autoplayOptions;
  options.dataFolder = folder;
  options.openSystemBrowser = true;
  session_ = std::make_unique<TableSession>(*engine_, *scenes_, *settings_, std::move(options),
                                            SessionHooks());
  window_->InstallServices(session_->GetServices());
  firstScene_ = TableSession::kWaitScene;
  session_->Start();
  WatchTable();
  ScreenshotStore();
}

TableSession::Hooks App::SessionHooks() {
  TableSession::Hooks hooks;
  hooks.onFailed = [this](const std::string& why) {
    sessionFailed_ = true;
    OfferToClose("The game server could not seat you (" + why + ").");
  };
  hooks.onLeft = [this](const std::string& scene) {
    spdlog::info("the table sent the player to {}", scene);
    OfferAnotherTable();
  };
  return hooks;
}

void App::OfferToClose(const std::string& why) {
  session_->GetServices().alert->Show("Teen Patti", why,
                                      AlertButton{"Close", [this] { engine_->Quit(); }});
}

void App::OfferAnotherTable() {
  session_->GetServices().alert->Show(
      "Teen Patti", "You have left the table.",
      AlertButton{"Play again", [this] { session_->JoinTable(); }},
      AlertButton{"Close", [this] { engine_->Quit(); }});
}

void App::WatchTable() {
  if (options_.screenshotWhenDealt.empty() && !options_.printTurns) return;
  TableWatch::Window window;
  window.saveScreenshot = [this](const std::filesystem::path& path) {
    return window_->SaveScreenshot(path);
  };
  window.centreInWindow = [this](const ViewElement& e) { return window_->CentreInWindow(e); };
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
