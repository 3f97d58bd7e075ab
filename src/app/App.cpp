#include "app/App.h"

#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "platform/scene/Label.h"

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

// The scenes end before the store and the engine they use.
App::~App() {
  scenes_.reset();
  autoplay_.reset();
  settings_.reset();
  engine_.reset();
}

bool App::NoDisplay() { return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"); }

void App::AddOptions(CLI::App& cli) {
  cli.add_flag("--headless", options_.headless,
               "Run without a window (chosen by itself when there is no display)");
  cli.add_option("--frames", options_.frames, "Run this many frames, then exit")
      ->check(CLI::PositiveNumber);
  cli.add_option("--data-dir", options_.dataFolder,
                 "Folder for the settings and caches (default: the user's data folder)");
  AddAutoplayOptions(cli);
}

void App::AddAutoplayOptions(CLI::App& cli) {
  AutoplayOptions& a = options_.autoplayOptions;
  cli.add_flag("--autoplay", options_.autoplay,
               "Play games at a table with a bot at the local seat, then exit");
  cli.add_option("--table", a.table, "Kind of table for --autoplay")
      ->check(CLI::IsMember({"limit", "nolimit", "variation_limit", "variation_nolimit",
                             "private", "OLC"}));
  cli.add_option("--games", a.games, "Games to play with --autoplay")->check(CLI::PositiveNumber);
  cli.add_flag("--fast", a.fastServer, "The embedded local server plays at the fast test pace");
  cli.add_option("--server", a.server,
                 "A game server (https://host:port) instead of the embedded local one");
  cli.add_option("--cipher-key", a.cipherKey, "The configured server's cipher key (32 characters)");
  cli.add_option("--cipher-iv", a.cipherIv, "The configured server's cipher IV (16 characters)");
  cli.add_option("--ca-file", a.caFile, "CA certificate the configured server is signed by");
}

void App::StartAutoplay(const std::filesystem::path& folder) {
  options_.autoplayOptions.dataFolder = folder;
  autoplay_ = std::make_unique<Autoplay>(*engine_, *scenes_, *settings_, options_.autoplayOptions);
  firstScene_ = Autoplay::kWaitScene;
  autoplay_->Start();
}

int App::Run(int argc, char** argv) {
  CLI::App cli{"kesmarilo: Teen Patti card game"};
  AddOptions(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (!options_.headless && NoDisplay()) {
    spdlog::info("no display: running headless");
    options_.headless = true;
  }
  try {
    Start();
  } catch (const std::exception& e) {
    spdlog::error("{}", e.what());
    return 1;
  }
  const std::uint64_t frames = Loop();
  spdlog::info("ran {} frames{}", frames, options_.headless ? " headless" : "");
  return autoplay_ ? autoplay_->ExitCode() : 0;
}

void App::Start() {
  engine_ = std::make_unique<Engine>();
  const std::filesystem::path folder =
      options_.dataFolder.empty() ? SettingsStore::DataFolder() : options_.dataFolder;
  settings_ = std::make_unique<SettingsStore>(folder / "settings.db");
  scenes_ = std::make_unique<SceneManager>(*engine_);
  if (options_.autoplay) StartAutoplay(folder);
  RegisterScenes();
  scenes_->LoadImmediately(firstScene_);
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

}  // namespace kp
