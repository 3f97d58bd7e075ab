// The window's cost at a full table in the middle of a game, drawn by SDL's software renderer
// into a 1280 x 720 Xvfb screen of the benchmark's own: the time of one RenderWindow::Frame()
// (input pump, drawing of the whole tree, present), as the median and the 99th percentile over
// 600 frames; and the peak resident memory of the windowed app playing at a table.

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
#include "gui/VirtualDisplay.h"
#include "platform/render/RenderWindow.h"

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

void BM_FullTableFrame(benchmark::State& state) {
  Display();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // As the app does for its software renderer: the frame goes to X without an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  FullTable table(BenchFolder("table"), "limit");
  RenderWindowOptions options;
  options.software = true;
  options.vsync = false;
  options.resizable = false;
  RenderWindow window(table.engine, table.scenes, options);
  for (int i = 0; i < 30; ++i) {  // textures and texts made once, before timing
    table.Step();
    window.Frame();
  }
  // What was timed, for a look: five seats dealt, one turn ring running.
  window.SaveScreenshot(BenchFolder("full-table.png"));
  std::vector<double> ms;
  ms.reserve(kFrames);
  for (auto _ : state) {
    table.Step();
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
BENCHMARK(BM_FullTableFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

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

}  // namespace
}  // namespace kp

BENCHMARK_MAIN();
