#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/TaskOwner.h"
#include "platform/scene/Image.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

constexpr int kCount = 1000;
constexpr float kFrame = 1.f / 60.f;

// Seconds per item, shown by the library as ns per tween / per task.
benchmark::Counter PerItem() {
  return benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

// 1,000 running tweens of different kinds on 1,000 elements, one frame per iteration.
void BM_StepRunningTweens(benchmark::State& state) {
  Engine engine;
  auto root = ViewElement::CreateRoot(engine, "root");
  for (int i = 0; i < kCount; ++i) {
    ViewElement& el = root->CreateChild("chip");
    switch (i % 4) {
      case 0: Tweens::Move(el, {100.f, 50.f, 0.f}, 5.f).SetLoops(-1, LoopType::Yoyo); break;
      case 1: Tweens::Scale(el, 2.f, 5.f).SetEase(Ease::OutBack).SetLoops(-1); break;
      case 2: Tweens::RotateBy(el, {0.f, 0.f, 360.f}, 5.f).SetLoops(-1, LoopType::Incremental); break;
      default: Tweens::Fade(el.AddComponent<Image>(), 0.f, 5.f).SetLoops(-1, LoopType::Yoyo); break;
    }
  }
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["per_tween"] = PerItem();
  if (Tweens::ActiveCount(engine) != kCount) state.SkipWithError("tweens ended early");
}
BENCHMARK(BM_StepRunningTweens);

Task WaitLong() { co_await Seconds{1e9}; }

Task EveryFrame(std::uint64_t* resumes) {
  for (;;) {
    co_await NextFrame{};
    ++*resumes;
  }
}

Task EveryZeroWait(std::uint64_t* resumes) {
  for (;;) {
    co_await Seconds{0};
    ++*resumes;
  }
}

class Owner : public TaskOwner {
 public:
  explicit Owner(Engine& e) : TaskOwner(e) {}
};

// 1,000 tasks waiting on a timer that is not due: a frame must not pay for each of them.
void BM_StepPendingTasks(benchmark::State& state) {
  Engine engine;
  Owner owner(engine);
  for (int i = 0; i < kCount; ++i) owner.StartTask(WaitLong());
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["per_task"] = PerItem();
}
BENCHMARK(BM_StepPendingTasks);

// 1,000 tasks resumed in every frame: the cost of a resumption.
void BM_StepResumedTasks(benchmark::State& state) {
  Engine engine;
  Owner owner(engine);
  std::uint64_t resumes = 0;
  const bool timed = state.range(0) != 0;
  for (int i = 0; i < kCount; ++i)
    owner.StartTask(timed ? EveryZeroWait(&resumes) : EveryFrame(&resumes));
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["per_task"] = PerItem();
  benchmark::DoNotOptimize(resumes);
}
BENCHMARK(BM_StepResumedTasks)->Arg(0)->Arg(1)->ArgName("timed");

// Timers of many lengths (0.05 s to 2 s) that run out and start again: every frame some are due
// and go back into the heap, as the seat timers, toasts and effects of a table do.
Task WaitInTurns(double seconds, std::uint64_t* resumes) {
  for (;;) {
    co_await Seconds{seconds};
    ++*resumes;
  }
}

void AddMixedTimers(Owner& owner, std::uint64_t* resumes) {
  for (int i = 0; i < kCount; ++i) owner.StartTask(WaitInTurns(0.05 + (i % 40) * 0.05, resumes));
}

void BM_StepMixedTimers(benchmark::State& state) {
  Engine engine;
  Owner owner(engine);
  std::uint64_t resumes = 0;
  AddMixedTimers(owner, &resumes);
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["per_task"] = PerItem();
  benchmark::DoNotOptimize(resumes);
}
BENCHMARK(BM_StepMixedTimers);

// The frame of a busy table: 1,000 tweens and 1,000 timed tasks together; per_item is per one
// of the 2,000.
void BM_StepTweensAndTimers(benchmark::State& state) {
  Engine engine;
  auto root = ViewElement::CreateRoot(engine, "root");
  Owner owner(engine);
  std::uint64_t resumes = 0;
  for (int i = 0; i < kCount; ++i)
    Tweens::Move(root->CreateChild("chip"), {100.f, 50.f, 0.f}, 5.f).SetLoops(-1, LoopType::Yoyo);
  AddMixedTimers(owner, &resumes);
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["per_item"] = benchmark::Counter(
      2 * kCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(resumes);
}
BENCHMARK(BM_StepTweensAndTimers);

}  // namespace
}  // namespace kp

BENCHMARK_MAIN();
