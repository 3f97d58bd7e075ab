// Receive throughput on loopback: our client and node's socket.io-client take the same stream of
// "tableResponse" pushes from the same npm socket.io server over wss, one after the other. Each
// push is the fixture's full-table push encrypted as the game server sends it, and each client
// decrypts, parses and maps every one as the game would: ours through the table connection's
// PushReader, node's with its crypto module, JSON.parse and a record of the push's fields. The
// server frames the whole stream once and writes it in one go, so the receiver sets the pace.
// Each figure is the time from the first to the last push read. Goal: ours at least 4x node's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>

#include "net/PushReader.h"
#include "platform/crypto/EncDec.h"
#include "platform/socketio/SocketIoClient.h"
#include "tests/interop_transport/NodePeer.h"
#include "tests/interop_transport/TestCertificates.h"

namespace {

using namespace std::chrono_literals;
using kp::testing::NodePeer;
using kp::testing::NodeScript;
using Clock = std::chrono::steady_clock;

const std::string kKey = "0123456789abcdefghijKLMNOPQRSTUV";
const std::string kIv = "fedcba9876543210";

// The Base64 cipher text of the fixture's push, as the "data" of the server's event.
std::string PushCipherText() {
  std::ifstream in(std::string(KP_FIXTURES_DIR) + "/new_players_connected.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().empty()) throw std::runtime_error("fixture new_players_connected.json missing");
  return kp::EncDec(kKey, kIv).Encrypt(text.str());
}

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

  void Stream(const std::string& to, int count) {
    server->Send(R"({"cmd":"stream","to":")" + to + R"(","count":)" + std::to_string(count) +
                 R"(,"name":"tableResponse","arg":{"data":")" + cipherText + R"("}})");
  }

  const std::string cipherText = PushCipherText();
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

constexpr int kCount = 20000;

double oursRate = 0, nodeRate = 0;

void ReportRate(benchmark::State& state, double events, double seconds, double& into) {
  const double rate = seconds > 0 ? events / seconds : 0;
  state.counters["events_per_s"] = rate;
  state.counters["push_bytes"] = static_cast<double>(TheRig().cipherText.size());
  into = rate;
}

void BM_ReceiveOurClient(benchmark::State& state) {
  auto& rig = TheRig();
  const int count = kCount;
  kp::SocketIoSettings settings;
  settings.caFile = rig.certificates.CaFile();
  kp::SocketIoClient client(settings);
  const kp::EncDec cipher(kKey, kIv);
  kp::PushReader reader;
  int received = 0;
  Clock::time_point first, last;
  client.On("tableResponse", [&](const std::string& argument) {
    if (received == 0) first = Clock::now();
    kp::TableEvent event = reader.Read(argument, cipher);
    if (event.EntryCount() > 0) ++received;
    reader.Recycle(std::move(event));
    if (received == count) last = Clock::now();
  });
  client.Connect(rig.Url());
  const auto id = rig.NewConnectionId([&] { client.Pump(); });
  for (auto deadline = Clock::now() + 20s; !client.IsConnected() && Clock::now() < deadline;) {
    client.Pump();
  }
  double events = 0, seconds = 0;
  std::size_t mostQueued = 0;
  for (auto _ : state) {
    received = 0;
    rig.Stream(id, count);
    // Drained as a game drains it, once per frame, here at a thousand frames a second.
    for (auto deadline = Clock::now() + 120s; received < count && Clock::now() < deadline;) {
      mostQueued = std::max(mostQueued, client.QueuedEvents());
      client.Pump();
      std::this_thread::sleep_for(1ms);
    }
    if (received < count) return state.SkipWithError("the stream did not arrive whole");
    const double elapsed = std::chrono::duration<double>(last - first).count();
    state.SetIterationTime(elapsed);
    events += count;
    seconds += elapsed;
  }
  // What the frame held at worst between two pumps: the inbox's bound, whatever the stream.
  state.counters["most_queued"] = static_cast<double>(mostQueued);
  ReportRate(state, events, seconds, oursRate);
}

void BM_ReceiveNodeClient(benchmark::State& state) {
  auto& rig = TheRig();
  const int count = kCount;
  double events = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePeer receiver(NodeScript("socketio-receiver.js"),
                      {"--url", rig.Origin(), "--ca", rig.certificates.CaFile(), "--event",
                       "tableResponse", "--count", std::to_string(count), "--key", kKey, "--iv",
                       kIv});
    if (!receiver.Take("connected", 20s)) return state.SkipWithError("node client did not connect");
    const auto id = rig.NewConnectionId();
    state.ResumeTiming();
    rig.Stream(id, count);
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

BENCHMARK(BM_ReceiveOurClient)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveNodeClient)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (oursRate > 0 && nodeRate > 0) {
    std::printf("receive, decrypt, parse and map %zu-byte pushes: ours %.0f/s, node "
                "socket.io-client %.0f/s, ratio %.2fx (goal >= 4x)\n",
                TheRig().cipherText.size(), oursRate, nodeRate, oursRate / nodeRate);
  }
  benchmark::Shutdown();
  return 0;
}
