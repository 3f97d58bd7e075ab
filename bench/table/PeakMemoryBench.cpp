// Peak resident memory of the headless client playing at a table: kesmarilo --headless
// --autoplay, one game at a "limit" table, as its own process. Goal: under 30 MB.
//
//   client_alone    against kesmarilo-server in a process of its own, so the figure is the
//                   client's only
//   with_embedded   with the local server embedded in the client, as `make run` plays
//
// Counter peak_MiB: the child's peak resident set (getrusage of the reaped child, the figure
// /usr/bin/time -v reports). The time is the run's wall time (one iteration).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace kp {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr auto kGameDeadline = 240s;

std::filesystem::path Fresh(const std::string& name) {
  const auto folder = std::filesystem::path(KP_BINARY_DIR) / "bench-data" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The first line of one of the server's key files.
std::string ReadKey(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string Program(const char* name) { return std::string(KP_BINARY_DIR) + "/bin/" + name; }

std::vector<std::string> ClientArgs(const std::filesystem::path& data) {
  return {Program("kesmarilo"), "--headless", "--autoplay", "--table", "limit", "--games", "1",
          "--data-dir", data.string()};
}

// Runs the client to its end; false (with the error set) when it fails or overruns.
bool RunClient(benchmark::State& state, std::vector<std::string> argv,
               const std::filesystem::path& log) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess client({std::move(argv), {}, log});
  const std::optional<int> status = client.Wait(kGameDeadline);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!status || *status != 0) {
    state.SkipWithError(("the client did not play its game; see " + log.string()).c_str());
    return false;
  }
  state.SetIterationTime(took.count());
  state.counters["peak_MiB"] = static_cast<double>(client.PeakResidentKiB()) / 1024.0;
  return true;
}

void BM_HeadlessClientPeakMemory_client_alone(benchmark::State& state) {
  const auto folder = Fresh("memory-alone");
  ChildProcess server({{Program("kesmarilo-server"), "--data", (folder / "server").string(),
                        "--port", "0", "--fast-pace"},
                       {},
                       folder / "server.log"});
  const auto port = server.WaitForLine([](const std::string& l) { return l.rfind("port ", 0) == 0; },
                                       30000ms);
  if (!port) return state.SkipWithError("kesmarilo-server did not report its port");
  const auto files = folder / "server";
  std::vector<std::string> argv = ClientArgs(folder / "client");
  for (const std::string& option : std::vector<std::string>{
           "--server", "https://127.0.0.1:" + port->substr(5), "--cipher-key",
        ReadKey(files / "cipher" / "key.txt"), "--cipher-iv",
        ReadKey(files / "cipher" / "iv.txt"), "--ca-file",
        (files / "tls" / "cert.pem").string()})
    argv.push_back(option);
  for (auto _ : state)
    if (!RunClient(state, argv, folder / "client.log")) return;
}
BENCHMARK(BM_HeadlessClientPeakMemory_client_alone)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_HeadlessClientPeakMemory_with_embedded(benchmark::State& state) {
  const auto folder = Fresh("memory-embedded");
  std::vector<std::string> argv = ClientArgs(folder / "client");
  argv.push_back("--fast");
  for (auto _ : state)
    if (!RunClient(state, argv, folder / "client.log")) return;
}
BENCHMARK(BM_HeadlessClientPeakMemory_with_embedded)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kp
