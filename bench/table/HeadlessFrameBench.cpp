// One frame of the headless client at a full table mid-game: five seats dealt, a bet and the
// next turn about every second (just slower than the pause after "play_chaal"), so chips fly, the pot counts up and a turn
// ring fills in every measured frame. Goal: under 100 microseconds per frame.
//
// Counters: tweens (active tweens per frame, on average), tweens_max (the most in one frame),
// pushes (handled in the run). moves:0 is the same table left alone once its turn ring has run
// out: what a frame costs when nothing moves.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "FullTable.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

std::filesystem::path BenchFolder(const char* name) {
  return std::filesystem::path(KP_BINARY_DIR) / "bench-data" / name;
}

void BM_HeadlessFrameAtAFullTable(benchmark::State& state) {
  const bool moves = state.range(0) != 0;
  FullTable table(BenchFolder(moves ? "frame-moves" : "frame-still"));
  const std::uint64_t handledBefore = table.Handled();
  std::uint64_t frames = 0;
  double tweens = 0;
  int mostTweens = 0;
  for (auto _ : state) {
    if (moves && frames % 62 == 0) {
      state.PauseTiming();  // the server's side: making and encrypting the push
      table.Move();
      state.ResumeTiming();
    }
    table.Step();
    const int running = Tweens::ActiveCount(table.engine);
    tweens += running;
    mostTweens = std::max(mostTweens, running);
    ++frames;
  }
  if (table.Failed() > 0) state.SkipWithError("a handler failed at the bench table");
  state.counters["tweens"] = frames ? tweens / static_cast<double>(frames) : 0;
  state.counters["tweens_max"] = mostTweens;
  state.counters["pushes"] = static_cast<double>(table.Handled() - handledBefore);
}
BENCHMARK(BM_HeadlessFrameAtAFullTable)
    ->ArgName("moves")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace kp
BENCHMARK_MAIN();
