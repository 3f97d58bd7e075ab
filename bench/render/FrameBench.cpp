// The window's cost at a full table in the middle of a game and in the main menu, drawn by SDL's
// software renderer into a 1280 x 720 Xvfb screen of the benchmark's own: the time of one
// RenderWindow::Frame() (input pump, drawing of the whole tree, present), as the median and the
// 99th percentile over 600 frames; the cost of a frame when nothing changed; and the peak
// resident memory of the windowed app playing at a table, and of the windowed app staying in the
// main menu.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FullTable.h"
#include "support/ChildProcess.h"
#include "platform/core/Subscription.h"
#include "gui/VirtualDisplay.h"
#include "backend/GameManager.h"
#include "lobby/AudioManager.h"
#include "platform/render/RenderWindow.h"
#include "scenes/MainMenuScene.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;

fs::path BenchFolder(const char* name) { return fs::path(KP_BINARY_DIR) / "bench-render" / name; }

// One X server for the whole run; DISPLAY points at it before SDL looks.
gui::VirtualDisplay& Display() {
  static gui::VirtualDisplay display = [] {
    fs::create_directories(BenchFolder(""));
    return gui::VirtualDisplay(BenchFolder("xvfb.log"));
  }();
  setenv("DISPLAY", display.Name().c_str(), 1);
  return display;
}

double Percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  const std::size_t i = std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()));
  return samples[i];
}

RenderWindowOptions SoftwareWindow() {
  Display();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // As the app does for its software renderer: the frame goes to X without an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  RenderWindowOptions options;
  options.software = true;
  options.vsync = false;
  options.resizable = false;
  return options;
}

// Times `frames` frames of the window after `step` moved the scene on, and reports them.
template <class Step>
void TimeFrames(benchmark::State& state, RenderWindow& window, Step step) {
  std::vector<double> ms;
  ms.reserve(kFrames);
  for (auto _ : state) {
    step();
    const auto start = Clock::now();
    window.Frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
  }
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["software"] = window.IsSoftware() ? 1 : 0;
}

void BM_FullTableFrame(benchmark::State& state) {
  const RenderWindowOptions options = SoftwareWindow();
  FullTable table(BenchFolder("table"), "limit");
  RenderWindow window(table.engine, table.scenes, options);
  for (int i = 0; i < 30; ++i) {  // textures and texts made once, before timing
    table.Step();
    window.Frame();
  }
  // What was timed, for a look: five seats dealt, one turn ring running.
  window.SaveScreenshot(BenchFolder("full-table.png"));
  TimeFrames(state, window, [&table] { table.Step(); });
}
BENCHMARK(BM_FullTableFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// A frame where nothing changed costs the comparison alone: nothing is drawn.
void BM_UnchangedFrame(benchmark::State& state) {
  FullTable table(BenchFolder("table-unchanged"), "limit");
  RenderWindow window(table.engine, table.scenes, SoftwareWindow());
  for (int i = 0; i < 30; ++i) {  // textures and texts made once, before timing
    table.Step();
    window.Frame();
  }
  window.Frame();  // the last change drawn; from here on nothing moves
  const std::size_t drawn = window.Draws();
  for (auto _ : state) window.Frame();
  state.counters["frames_drawn"] = static_cast<double>(window.Draws() - drawn);
}
BENCHMARK(BM_UnchangedFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The main menu with every kind's boot amounts, as the server's table list fills it, on the real
// context with fake services and a manual clock.
struct MenuScreen {
  explicit MenuScreen(const fs::path& dataFolder)
      : folder((fs::remove_all(dataFolder), fs::create_directories(dataFolder), dataFolder)),
        store(folder / "settings.db"),
        fakes(MakeFakeServices(folder)),
        deployment(Deployment()),
        context(engine, scenes, store, http, fakes->services, deployment) {
    context.MakeURL();
    context.MakeGameManager(GameManagerSettings{}).localPlayerChips = 20000;
    AudioManager::Make(context);
    MainMenuScene::Register(scenes, context, {});
    scenes.LoadImmediately("MainMenuScene");
    for (const FakeHttp::Request& r : http.requests)
      if (r.url.find("/tableList") != std::string::npos)
        http.Succeed(r.id, context.gameManager->security->Encrypt(kTableList));
  }
  static DeploymentSettings Deployment() {
    DeploymentSettings d;
    d.serverBaseAddress = "https://game.test";
    d.cipherKey = "0123456789abcdef0123456789abcdef";
    d.cipherIv = "fedcba9876543210";
    return d;
  }
  void Step() { engine.Step(1.f / 60.f); }

  static constexpr const char* kTableList = R"({"status":"success","response":[
      {"type":"limit","bootAmount":["100","500","1000","5000","10000","50000"]},
      {"type":"nolimit","bootAmount":["500","1000","5000","10000","50000"]},
      {"type":"variation_limit","bootAmount":["100","500","1000","5000"]},
      {"type":"variation_nolimit","bootAmount":["500","1000","5000","10000"]},
      {"type":"private","bootAmount":["100","500","1000","5000","10000"]},
      {"type":"OLC","bootAmount":["1000","5000","10000"]}]})";

  fs::path folder;
  Engine engine;
  SceneManager scenes{engine};
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  DeploymentSettings deployment;
  GameContext context;
  Subscription pump = engine.AddPump([this] { http.Pump(); });
};

void BM_MainMenuFrame(benchmark::State& state) {
  const RenderWindowOptions options = SoftwareWindow();
  MenuScreen menu(BenchFolder("menu"));
  RenderWindow window(menu.engine, menu.scenes, options);
  for (int i = 0; i < 30; ++i) {
    menu.Step();
    window.Frame();
  }
  // What was timed, for a look: the cards with their slots, some locked.
  window.SaveScreenshot(BenchFolder("main-menu.png"));
  TimeFrames(state, window, [&menu] { menu.Step(); });
}
BENCHMARK(BM_MainMenuFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The app in its window with the bot at the local seat, two games at the embedded server's
// fast pace: peak resident memory as the kernel counted it for the whole run. Argument 0: the
// renderer SDL picks (under Xvfb, OpenGL on Mesa's llvmpipe); 1: SDL's software renderer.
void BM_WindowedAppPeakMemory(benchmark::State& state) {
  const gui::VirtualDisplay& display = Display();
  const bool software = state.range(0) == 1;
  const fs::path folder = BenchFolder(software ? "app-software" : "app");
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> argv{std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--autoplay",
                                "--games", "2", "--fast", "--data-dir", folder.string()};
  if (software) argv.push_back("--software");
  state.SetLabel(software ? "software renderer" : "renderer of SDL's choice");
  long peakKiB = 0;
  for (auto _ : state) {
    test::ChildProcess app(test::ChildProcess::Options{
        argv,
        {{"DISPLAY", display.Name()}, {"SDL_AUDIODRIVER", "dummy"}},
        folder / "app.log"});
    const auto status = app.Wait(std::chrono::minutes(3));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      state.SkipWithError("the windowed app did not finish its games; see its app.log");
      return;
    }
    peakKiB = app.PeakResidentKiB();
  }
  state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024;
}
BENCHMARK(BM_WindowedAppPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// The app in its window with nobody at the mouse: it logs in and stays in the main menu for
// 600 frames (ten seconds), software renderer; peak resident memory of the whole run.
void BM_WindowedMenuPeakMemory(benchmark::State& state) {
  const gui::VirtualDisplay& display = Display();
  const fs::path folder = BenchFolder("app-menu");
  fs::remove_all(folder);
  fs::create_directories(folder);
  long peakKiB = 0;
  for (auto _ : state) {
    test::ChildProcess app(test::ChildProcess::Options{
        {std::string(KP_BINARY_DIR) + "/bin/kesmarilo", "--software", "--frames", "600",
         "--data-dir", folder.string()},
        {{"DISPLAY", display.Name()}, {"SDL_AUDIODRIVER", "dummy"}},
        folder / "app.log"});
    const auto status = app.Wait(std::chrono::minutes(1));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      state.SkipWithError("the windowed app did not end after its frames; see its app.log");
      return;
    }
    peakKiB = app.PeakResidentKiB();
  }
  state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024;
}
BENCHMARK(BM_WindowedMenuPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kp

BENCHMARK_MAIN();
