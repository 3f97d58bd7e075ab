// The headless client from its start to its exit after one frame: kesmarilo --headless
// --frames 1 --data-dir DIR, as its own process, 20 runs each. Goal: the worst of 20 runs with a
// fresh data folder within 60 ms.
//
//   fresh_folder   DIR does not exist yet, a new one each run: the settings store, the device id
//                  and the embedded server's keys, certificate and accounts are all made
//   used_folder    the same DIR every run, made by one run before the first measured one
//
// The time is each run's wall time, from the fork to the reaped exit. Counters: worst_ms and
// median_ms of those; cpu_ms, the median user plus system time of the child (less noisy than
// the wall time on a shared machine); load1, the machine's one-minute load after the runs.
// KP_START_CLIENT=/path/to/kesmarilo measures another build of the client under the same
// harness.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace kp {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr int kRuns = 20;

std::filesystem::path BenchFolder(const std::string& name) {
  return std::filesystem::path(KP_BINARY_DIR) / "bench-data" / name;
}

struct Run {
  double wallSeconds = 0;
  double cpuSeconds = 0;
};

std::string Client() {
  const char* other = std::getenv("KP_START_CLIENT");
  return other && *other ? other : std::string(KP_BINARY_DIR) + "/bin/kesmarilo";
}

// One start of the client on `data`; nullopt when it fails or overruns.
std::optional<Run> StartOnce(const std::filesystem::path& data, const std::filesystem::path& log) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess client({{Client(), "--headless", "--frames", "1", "--data-dir", data.string()},
                       {},
                       log});
  const std::optional<int> status = client.Wait(30s);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!status || *status != 0) return std::nullopt;
  return Run{took.count(), client.CpuSeconds()};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void Report(benchmark::State& state, const std::vector<double>& wall,
            const std::vector<double>& cpu) {
  state.counters["worst_ms"] = *std::max_element(wall.begin(), wall.end()) * 1e3;
  state.counters["median_ms"] = Median(wall) * 1e3;
  state.counters["cpu_ms"] = Median(cpu) * 1e3;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

// `fresh`: each run gets a folder that does not exist yet; else every run shares one folder,
// made before the first.
void MeasureStarts(benchmark::State& state, bool fresh) {
  const auto root = BenchFolder(fresh ? "cold-fresh" : "cold-used");
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  const auto log = root / "client.log";
  const auto shared = root / "data";
  if (!fresh && !StartOnce(shared, log))
    return state.SkipWithError(("the first start failed; see " + log.string()).c_str());
  std::vector<double> wall;
  std::vector<double> cpu;
  for (auto _ : state) {
    const auto data = fresh ? root / ("data-" + std::to_string(wall.size())) : shared;
    const std::optional<Run> run = StartOnce(data, log);
    if (!run) return state.SkipWithError(("a start failed; see " + log.string()).c_str());
    state.SetIterationTime(run->wallSeconds);
    wall.push_back(run->wallSeconds);
    cpu.push_back(run->cpuSeconds);
  }
  Report(state, wall, cpu);
}

void BM_HeadlessStartToFirstFrame_fresh_folder(benchmark::State& state) {
  MeasureStarts(state, true);
}
BENCHMARK(BM_HeadlessStartToFirstFrame_fresh_folder)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HeadlessStartToFirstFrame_used_folder(benchmark::State& state) {
  MeasureStarts(state, false);
}
BENCHMARK(BM_HeadlessStartToFirstFrame_used_folder)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kp

BENCHMARK_MAIN();
