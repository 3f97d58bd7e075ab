// The cost of framing one "tableResponse" push: decoding on receipt (validation included) and
// encoding an emit, for a short push and for one the size of a full table's state.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/socketio/SocketIoPacket.h"

namespace {

std::string Push(std::size_t size) {
  return R"(42["tableResponse",{"data":")" + std::string(size, 'Q') + R"("}])";
}

void BM_DecodePush(benchmark::State& state) {
  const auto frame = Push(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto packet = kp::SocketIoPacket::Decode(frame);
    benchmark::DoNotOptimize(packet);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void BM_EncodeEmit(benchmark::State& state) {
  const std::string argument = R"({"data":")" + std::string(static_cast<std::size_t>(state.range(0)), 'Q') + R"("})";
  for (auto _ : state) {
    auto frame = kp::EncodeEvent("play_chaal", argument);
    benchmark::DoNotOptimize(frame);
  }
}

BENCHMARK(BM_DecodePush)->Arg(280)->Arg(3840);
BENCHMARK(BM_EncodeEmit)->Arg(280);

}  // namespace
