// Receive throughput on loopback: our client and node's socket.io-client take the same stream of
// "tableResponse" pushes from the same npm socket.io server over wss, one after the other. The
// server frames the whole stream once and writes it in one go, so the receiver sets the pace.
// Each figure is the time from the first to the last push reaching the event handler.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/socketio/SocketIoClient.h"
#include "tests/interop_transport/NodePeer.h"
#include "tests/interop_transport/TestCertificates.h"

namespace {

using namespace std::chrono_literals;
using kp::testing::NodePeer;
using kp::testing::NodeScript;
using Clock = std::chrono::steady_clock;

struct Rig {
  kp::testing::TestCertificates certificates;
  std::unique_ptr<NodePeer> server;
  int port = 0;

  Rig() {
    server = std::make_unique<NodePeer>(
        NodeScript("socketio-peer.js"),
        std::vector<std::string>{"--key", certificates.ServerKey(), "--cert",
                                 certificates.ServerCert(), "--ping-interval", "600000",
                                 "--ping-timeout", "600000", "--max-payload", "100000000"});
    port = server->WaitListening();
  }

  std::string Origin() const { return "wss://localhost:" + std::to_string(port); }
  // socket.io-client takes a path in its address as the namespace, so it gets the origin only.
  std::string Url() const { return Origin() + "/socket.io/?EIO=4&transport=websocket"; }

  std::string NewConnectionId(const std::function<void()>& between = {}) {
    const auto line = server->Take("connection", 20s, {}, between);
    if (!line) throw std::runtime_error("no connection reached the server");
    simdjson::dom::parser parser;
    return std::string(std::string_view(parser.parse(*line)["id"]));
  }

  void Stream(const std::string& to, int count, std::size_t size) {
    server->Send(R"({"cmd":"stream","to":")" + to + R"(","count":)" + std::to_string(count) +
                 R"(,"name":"tableResponse","arg":{"data":")" + std::string(size, 'Q') + R"("}})");
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

int CountFor(std::size_t size) { return static_cast<int>(std::min<std::size_t>(200000, 60000000 / size)); }

std::map<std::size_t, double> oursRate, nodeRate;

void ReportRate(benchmark::State& state, double events, double seconds,
                std::map<std::size_t, double>& into) {
  const double rate = seconds > 0 ? events / seconds : 0;
  state.counters["events_per_s"] = rate;
  into[static_cast<std::size_t>(state.range(0))] = rate;
}

void BM_ReceiveOurClient(benchmark::State& state) {
  auto& rig = TheRig();
  const auto size = static_cast<std::size_t>(state.range(0));
  const int count = CountFor(size);
  kp::SocketIoSettings settings;
  settings.caFile = rig.certificates.CaFile();
  kp::SocketIoClient client(settings);
  int received = 0;
  Clock::time_point first, last;
  client.On("tableResponse", [&](const std::string& argument) {
    if (received == 0) first = Clock::now();
    if (!argument.empty()) ++received;
    if (received == count) last = Clock::now();
  });
  client.Connect(rig.Url());
  const auto id = rig.NewConnectionId([&] { client.Pump(); });
  for (auto deadline = Clock::now() + 20s; !client.IsConnected() && Clock::now() < deadline;) {
    client.Pump();
  }
  double events = 0, seconds = 0;
  for (auto _ : state) {
    received = 0;
    rig.Stream(id, count, size);
    // Drained as a game drains it, once per frame, here at a thousand frames a second.
    for (auto deadline = Clock::now() + 120s; received < count && Clock::now() < deadline;) {
      client.Pump();
      std::this_thread::sleep_for(1ms);
    }
    if (received < count) return state.SkipWithError("the stream did not arrive whole");
    const double elapsed = std::chrono::duration<double>(last - first).count();
    state.SetIterationTime(elapsed);
    events += count;
    seconds += elapsed;
  }
  ReportRate(state, events, seconds, oursRate);
}

void BM_ReceiveNodeClient(benchmark::State& state) {
  auto& rig = TheRig();
  const auto size = static_cast<std::size_t>(state.range(0));
  const int count = CountFor(size);
  double events = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePeer receiver(NodeScript("socketio-receiver.js"),
                      {"--url", rig.Origin(), "--ca", rig.certificates.CaFile(), "--event",
                       "tableResponse", "--count", std::to_string(count)});
    if (!receiver.Take("connected", 20s)) return state.SkipWithError("node client did not connect");
    const auto id = rig.NewConnectionId();
    state.ResumeTiming();
    rig.Stream(id, count, size);
    const auto line = receiver.Take("received", 120s);
    if (!line) return state.SkipWithError("the stream did not arrive whole");
    simdjson::dom::parser parser;
    const double elapsed = double(parser.parse(*line)["seconds"]);
    state.SetIterationTime(elapsed);
    events += count;
    seconds += elapsed;
  }
  ReportRate(state, events, seconds, nodeRate);
}

BENCHMARK(BM_ReceiveOurClient)->Arg(280)->Arg(3840)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveNodeClient)->Arg(280)->Arg(3840)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [size, ours] : oursRate) {
    const auto node = nodeRate.find(size);
    if (node == nodeRate.end() || node->second <= 0) continue;
    std::printf("receive %zu-byte pushes: ours %.0f/s, node socket.io-client %.0f/s, ratio %.2fx (goal >= 3x)\n",
                size, ours, node->second, ours / node->second);
  }
  benchmark::Shutdown();
  return 0;
}
