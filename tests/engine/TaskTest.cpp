/*
 * Checks the engine's coroutine tasks and named timed calls by frame count: each test steps an
 * Engine by hand and compares what ran, and mostly in which frame, with numbers worked out
 * beforehand. Tasks are started through an Owner, run at once up to their first wait, and are
 * resumed from inside Step. They report through pointers to locals of the test, so those locals
 * must outlive the last resumption. Times turn into frames at kFrame, 1/60 s, so 0.5 s is 30
 * frames. One test checks the order of the frame phases instead.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Drive.h"
#include "platform/core/Engine.h"
#include "platform/core/TaskOwner.h"

namespace kp {
namespace {

using test::kFrame;
using test::StepFrames;

// Sets a flag when the coroutine frame that holds it is destroyed.
struct FrameGuard {
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

class Owner : public TaskOwner {
 public:
  explicit Owner(Engine& e) : TaskOwner(e) {}
};

Task WaitThenRecord(Engine& e, double seconds, std::uint64_t* frame) {
  co_await Seconds{seconds};
  *frame = e.FrameCount();
}

struct WaitCase {
  float dt;
  // Widening a float to double keeps its rounding: three steps of 0.1f add up to about
  // 0.3000000045, just short of 0.3f at about 0.3000000119, and the wait is still due on frame 3.
  double seconds;
  std::uint64_t frame;  // the frame on which the wait ends, counted from the start
};

class TimedWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(TimedWait, ResumesOnTheExactFrame) {
  const WaitCase c = GetParam();
  for (bool startedInFrame : {false, true}) {
    Engine e;
    Owner owner(e);
    std::uint64_t startFrame = 0;
    std::uint64_t resumed = 0;
    Subscription sub;
    if (startedInFrame) {
      // Started from a per-frame update: the wait counts from that frame.
      StepFrames(e, 3, c.dt);
      sub = e.AddUpdate([&] {
        if (startFrame == 0) {
          startFrame = e.FrameCount();
          owner.StartTask(WaitThenRecord(e, c.seconds, &resumed));
        }
      });
    } else {
      owner.StartTask(WaitThenRecord(e, c.seconds, &resumed));
    }
    for (int i = 0; i < 1000 && resumed == 0; ++i) e.Step(c.dt);
    EXPECT_EQ(resumed - startFrame, c.frame)
        << "dt " << c.dt << " wait " << c.seconds << (startedInFrame ? " from an update" : "");
  }
}

// The wait ends in the first frame whose summed time reaches it: 0.125 s at 0.05 s a frame is not
// over after two frames (0.10) but is after three (0.15). Waits of 0 and 0.001 s both take one
// frame.
INSTANTIATE_TEST_SUITE_P(Waits, TimedWait,
                         ::testing::Values(WaitCase{kFrame, 1.0, 60}, WaitCase{kFrame, 0.5, 30},
                                           WaitCase{kFrame, 0.1f, 6}, WaitCase{0.1f, 0.3f, 3},
                                           WaitCase{0.1f, 0.7f, 7}, WaitCase{1.f / 30, 2.0, 60},
                                           WaitCase{kFrame, 0.0, 1}, WaitCase{kFrame, 0.001, 1},
                                           WaitCase{0.05f, 0.125, 3}));

Task CountZeroWaits(Engine& e, std::vector<std::uint64_t>* frames) {
  for (int i = 0; i < 5; ++i) {
    co_await Seconds{0};
    frames->push_back(e.FrameCount());
  }
}

TEST(Task, ZeroWaitLastsExactlyOneFrame) {
  Engine e;
  Owner owner(e);
  std::vector<std::uint64_t> frames;
  e.Step(kFrame);
  // Frame 1 has already run, so the first wait begins in it and the five resumptions fall in
  // frames 2 to 6. The ten frames stepped below leave room for a surplus resumption to show.
  owner.StartTask(CountZeroWaits(e, &frames));
  EXPECT_TRUE(frames.empty()) << "a zero wait must not resume in the frame it began";
  StepFrames(e, 10);
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{2, 3, 4, 5, 6}));
}

Task WaitKinds(std::vector<std::string>* log, bool* flag) {
  co_await NextFrame{};
  log->push_back("frame");
  co_await RealSeconds{0.5};
  log->push_back("real");
  co_await Seconds{0.5};
  log->push_back("game");
  co_await Until{[flag] { return *flag; }};
  log->push_back("until");
  co_await Until{[] { return true; }};  // already true: no wait
  log->push_back("until-now");
}

TEST(Task, WallTimeRunsWhileGameTimeIsPausedAndConditionsAreCheckedEveryFrame) {
  Engine e;
  Owner owner(e);
  std::vector<std::string> log;
  bool flag = false;
  e.SetTimeScale(0.f);
  owner.StartTask(WaitKinds(&log, &flag));
  StepFrames(e, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"frame"}));
  StepFrames(e, 30);
  EXPECT_EQ(log.back(), "real");
  StepFrames(e, 120);
  EXPECT_EQ(log.back(), "real") << "game time stands still at time scale 0";
  EXPECT_EQ(e.Time(), 0.0);
  e.SetTimeScale(2.f);
  StepFrames(e, 15);
  EXPECT_EQ(log.back(), "game") << "half a second of game time at double speed";
  StepFrames(e, 5);
  EXPECT_EQ(log.back(), "game");
  flag = true;
  // One frame is enough for both entries: the condition is found true in it, and the second Until
  // lets the coroutine run on without suspending.
  StepFrames(e, 1);
  EXPECT_EQ(log.back(), "until-now");
}

Task Child(std::vector<std::string>* log, bool fail) {
  log->push_back("child start");
  co_await Seconds{0.1};
  if (fail) throw std::runtime_error("child failed");
  log->push_back("child end");
}

Task Parent(Engine& e, std::vector<std::string>* log, bool fail) {
  log->push_back("parent start");
  try {
    // The child starts as soon as it is awaited, and an exception leaving it is rethrown here,
    // inside the parent's try block, so the parent goes on to its last line either way.
    co_await Child(log, fail);
  } catch (const std::runtime_error& err) {
    log->push_back(std::string("caught ") + err.what());
  }
  log->push_back("parent end at " + std::to_string(e.FrameCount()));
}

TEST(Task, AwaitsSubTasksAndTheirErrors) {
  for (bool fail : {false, true}) {
    Engine e;
    Owner owner(e);
    std::vector<std::string> log;
    TaskHandle h = owner.StartTask(Parent(e, &log, fail));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    StepFrames(e, 10);
    EXPECT_FALSE(h.IsRunning());
    // The child's 0.1 s are 6 frames, and the parent goes on in the very frame the child ends or
    // throws, hence frame 6 in both runs.
    std::vector<std::string> want{"parent start", "child start",
                                  fail ? "caught child failed" : "child end", "parent end at 6"};
    EXPECT_EQ(log, want);
  }
}

Task Guarded(bool* destroyed, bool* resumed) {
  FrameGuard guard{destroyed};
  co_await Seconds{1};
  *resumed = true;
}

// The outer frame is suspended on the inner task, so ending the outer one must destroy both
// frames. Each guard is a local of its coroutine and reports that separately.
Task NestedGuarded(bool* outer, bool* inner, bool* resumed) {
  FrameGuard guard{outer};
  co_await Guarded(inner, resumed);
  *resumed = true;
}

TEST(Task, StoppingOrDestroyingTheOwnerEndsTheTaskAtOnce) {
  enum How { kHandle, kStopAll, kOwnerDies };
  for (How how : {kHandle, kStopAll, kOwnerDies}) {
    Engine e;
    auto owner = std::make_unique<Owner>(e);
    bool outer = false, inner = false, resumed = false;
    TaskHandle h = owner->StartTask(NestedGuarded(&outer, &inner, &resumed));
    StepFrames(e, 10);
    ASSERT_TRUE(h.IsRunning());
    if (how == kHandle) h.Stop();
    if (how == kStopAll) owner->StopAllTasks();
    if (how == kOwnerDies) owner.reset();
    EXPECT_TRUE(outer && inner) << "case " << how << ": frames are destroyed at once";
    EXPECT_FALSE(h.IsRunning());
    StepFrames(e, 120);
    EXPECT_FALSE(resumed) << "case " << how;
    EXPECT_EQ(e.Tasks().RunningCount(), 0u);
  }
}

Task StopsItself(TaskHandle* self, bool* destroyed, int* steps) {
  FrameGuard guard{destroyed};
  for (;;) {
    ++*steps;
    // Stopping from inside the running body lets it go on to the next wait; the frame is destroyed
    // there, not under the code still running in it.
    if (*steps == 3) self->Stop();
    co_await NextFrame{};
  }
}

TEST(Task, ATaskThatStopsItselfEndsAtItsNextWait) {
  Engine e;
  Owner owner(e);
  bool destroyed = false;
  int steps = 0;
  TaskHandle self;
  // The first step runs inside StartTask, before the handle is assigned. The body first uses it in
  // its third step, two frames later, when it is set.
  self = owner.StartTask(StopsItself(&self, &destroyed, &steps));
  StepFrames(e, 2);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(destroyed);
  StepFrames(e, 5);
  EXPECT_EQ(steps, 3);
}

Task Throws() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST(Task, AnEscapingErrorEndsTheTaskAndIsReported) {
  Engine e;
  Owner owner(e);
  std::vector<std::string> errors;
  e.SetErrorHandler([&](const char* where, const std::exception& ex) {
    errors.push_back(std::string(where) + ": " + ex.what());
  });
  TaskHandle h = owner.StartTask(Throws());
  StepFrames(e, 3);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(errors, (std::vector<std::string>{"task: boom"}));
}

TEST(Task, RestartingALongWaitEveryFrameKeepsOnlyTheLiveOne) {
  // The toast guard pattern: cancel and start again, many times, before the wait is over.
  Engine e;
  Owner owner(e);
  int fired = 0;
  for (int i = 0; i < 2000; ++i) {
    owner.CancelInvoke("ToastDisappear");
    // Each pass but the last leaves a cancelled 3 s wait behind. After the loop the last call is
    // one frame old, so it fires 179 frames later, within the 180 stepped below.
    owner.Invoke("ToastDisappear", 3.f, [&] { ++fired; });
    e.Step(kFrame);
  }
  EXPECT_EQ(e.Tasks().RunningCount(), 1u);
  StepFrames(e, 180);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(e.Tasks().RunningCount(), 0u);
}

// Waits of whole frames at a frame time that adds up exactly (1/16 s): a wait of w frames (0 for
// a zero wait, which lasts one) that a task begins in frame f ends in frame f + max(w, 1).
struct Wait {
  bool nextFrame;
  int frames;
};

// The script is taken by value, so the coroutine frame holds its own copy after the caller's
// vector is gone; the loop reference points into that copy.
Task RunScript(Engine& e, int task, std::vector<Wait> script,
               std::vector<std::pair<std::uint64_t, int>>* log) {
  for (const Wait& w : script) {
    if (w.nextFrame)
      co_await NextFrame{};
    else
      co_await Seconds{w.frames / 16.0};
    log->push_back({e.FrameCount(), task});
  }
}

TEST(Task, ManyTasksStartedAndStoppedAtRandomResumeExactlyWhenDue) {
  // Slots are reused and stopped tasks leave waits behind in the timer heap: none of that may
  // resume a task early, late, twice, or after it was stopped.
  constexpr float kDt = 1.f / 16.f;
  std::mt19937 random(20261223);
  Engine e;
  Owner owner(e);
  std::vector<std::pair<std::uint64_t, int>> log, expected;
  struct Live {
    TaskHandle handle;
    int task;
    std::uint64_t next;  // the frame of its next resumption
    std::vector<Wait> waitsLeft;
  };
  std::vector<Live> live;
  int tasks = 0;
  auto start = [&](std::uint64_t beginsIn) {
    std::vector<Wait> script;
    for (int n = 1 + random() % 6; n > 0; --n)
      script.push_back({random() % 4 == 0, static_cast<int>(random() % 40)});
    const int task = tasks++;
    // Due frame of the first wait: begun in frame 10, 16 frames give 26, while a wait of 0 or a
    // next-frame wait gives 11.
    Live l{{}, task, beginsIn + std::max(script[0].nextFrame ? 1 : script[0].frames, 1), script};
    l.handle = owner.StartTask(RunScript(e, task, script, &log));
    live.push_back(std::move(l));
  };
  bool startInUpdate = false;
  // Started during Step, such a task waits from the current frame. It joins the list before the
  // loop after Step looks at it, but is due a frame later at the earliest and is passed over
  // there.
  Subscription update = e.AddUpdate([&] {
    if (startInUpdate) start(e.FrameCount());
  });
  for (int frame = 1; frame <= 600; ++frame) {
    // Between frames: stop some, start some; a task started now begins its wait in the last
    // frame, as if started at its end.
    for (std::size_t i = 0; i < live.size(); ++i)
      if (random() % 12 == 0) {
        live[i].handle.Stop();
        // Stepping the index back keeps the element that moves into the gap from being skipped; at
        // 0 the unsigned index wraps and the loop's increment brings it back to 0.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i--));
      }
    for (int n = random() % 4; n > 0; --n) start(e.FrameCount());
    startInUpdate = random() % 3 == 0;
    e.Step(kDt);
    // Replays the frame in the model: a due task gets an expected entry, drops the finished wait
    // and counts the next one from this frame.
    for (std::size_t i = 0; i < live.size(); ++i) {
      Live& l = live[i];
      if (l.next != e.FrameCount()) continue;
      expected.push_back({l.next, l.task});
      l.waitsLeft.erase(l.waitsLeft.begin());
      if (l.waitsLeft.empty()) {
        EXPECT_FALSE(l.handle.IsRunning()) << "task " << l.task;
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i--));
        continue;
      }
      const Wait& w = l.waitsLeft.front();
      l.next += std::max(w.nextFrame ? 1 : w.frames, 1);
    }
  }
  // Sorting by frame, then task, leaves out the order in which tasks resume within one frame; a
  // doubled or lost resumption still shows.
  std::sort(log.begin(), log.end());
  std::sort(expected.begin(), expected.end());
  const auto [got, want] = std::mismatch(log.begin(), log.end(), expected.begin(), expected.end());
  if (got != log.end() || want != expected.end())
    ADD_FAILURE() << "first difference: resumed "
                  << (got != log.end() ? "task " + std::to_string(got->second) + " in frame " +
                                             std::to_string(got->first)
                                       : std::string("nothing more"))
                  << ", due "
                  << (want != expected.end() ? "task " + std::to_string(want->second) +
                                                   " in frame " + std::to_string(want->first)
                                             : std::string("nothing more"));
  EXPECT_GT(tasks, 500);
  EXPECT_EQ(e.Tasks().RunningCount(), live.size());
}

TEST(Engine, FramePhasesRunInOrderAndSubscriptionsEndWhenDropped) {
  Engine e;
  Owner owner(e);
  std::vector<std::string> log;
  // Added out of phase order, so the log shows the order of the phases and not of the calls.
  Subscription render = e.Add(Engine::Phase::Render, [&] { log.push_back("render"); });
  Subscription end = e.Add(Engine::Phase::EndOfFrame, [&] { log.push_back("end"); });
  Subscription tween = e.Add(Engine::Phase::Tween, [&] { log.push_back("tween"); });
  Subscription update = e.AddUpdate([&] { log.push_back("update"); });
  Subscription pump;
  pump = e.AddPump([&] {
    log.push_back("pump");
    pump.Reset();  // from inside its own call
  });
  // The vector comes in as a parameter, which the coroutine frame keeps. A capture would live in
  // the lambda object, gone at the end of this statement, before the task resumes.
  owner.StartTask([](std::vector<std::string>* l) -> Task {
    co_await NextFrame{};
    l->push_back("task");
  }(&log));
  e.RunAtEndOfFrame([&] { log.push_back("once"); });
  e.Step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"pump", "update", "task", "tween", "once", "end",
                                           "render"}));
  log.clear();
  update.Reset();
  e.Step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"tween", "end", "render"}));
  EXPECT_EQ(e.FrameCount(), 2u);

  std::vector<bool> pauses;
  e.onApplicationPause.AddListener([&](bool p) { pauses.push_back(p); });
  e.SetApplicationPaused(true);
  e.SetApplicationPaused(true);
  e.SetApplicationPaused(false);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

// --- named timed calls

TEST(NamedCall, RunsOnceAfterItsDelayUnlessCancelled) {
  Engine e;
  Owner owner(e);
  std::vector<std::uint64_t> calls;
  owner.Invoke("ToastDisappear", 2.f, [&] { calls.push_back(e.FrameCount()); });
  EXPECT_TRUE(owner.IsInvoking("ToastDisappear"));
  EXPECT_FALSE(owner.IsInvoking("other"));
  StepFrames(e, 119);
  EXPECT_TRUE(calls.empty());
  StepFrames(e, 1);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{120}));
  EXPECT_FALSE(owner.IsInvoking("ToastDisappear"));

  owner.Invoke("a", 1.f, [&] { calls.push_back(0); });
  owner.Invoke("b", 1.f, [&] { calls.push_back(1); });
  owner.CancelInvoke("a");
  EXPECT_FALSE(owner.IsInvoking("a"));
  EXPECT_TRUE(owner.IsInvoking("b"));
  StepFrames(e, 61);
  EXPECT_EQ(calls.back(), 1u);
  EXPECT_EQ(calls.size(), 2u);
}

TEST(NamedCall, CancelAndInvokeAgainRestartsTheDelay) {
  Engine e;
  Owner owner(e);
  std::uint64_t firedAt = 0;
  int fired = 0;
  owner.Invoke("InvokeSwitch", 1.f, [&] { ++fired; firedAt = e.FrameCount(); });
  StepFrames(e, 30);
  owner.CancelInvoke("InvokeSwitch");
  // Without the cancel the first call would fire in frame 60. The new one counts its 60 frames
  // from frame 30 and fires in 90; the run goes on to 150 to catch a second.
  owner.Invoke("InvokeSwitch", 1.f, [&] { ++fired; firedAt = e.FrameCount(); });
  StepFrames(e, 120);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(firedAt, 90u);
}

TEST(NamedCall, RepeatsAtOnceThenOnAFixedSchedule) {
  Engine e;
  Owner owner(e);
  std::vector<std::uint64_t> calls;
  e.Step(kFrame);
  owner.InvokeRepeating("SideEffect", 0.f, 0.1f, [&] { calls.push_back(e.FrameCount()); });
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{1})) << "the first call is at once";
  StepFrames(e, 30);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{1, 7, 13, 19, 25, 31}));
  owner.CancelInvoke("SideEffect");
  StepFrames(e, 30);
  EXPECT_EQ(calls.size(), 6u);

  calls.clear();
  // Frame 61 has run: 0.5 s put the first call in 91, then 0.25 s, or 15 frames, lie between
  // calls.
  owner.InvokeRepeating("later", 0.5f, 0.25f, [&] { calls.push_back(e.FrameCount()); });
  StepFrames(e, 60);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{91, 106, 121}));
  owner.CancelInvoke();

  // Without an interval: every frame, after the first delay all the same.
  calls.clear();
  // From frame 121 the delay of 0.05 s takes 3 frames, so calls start in 124 and follow in each
  // frame.
  owner.InvokeRepeating("frames", 0.05f, 0.f, [&] { calls.push_back(e.FrameCount()); });
  StepFrames(e, 5);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{124, 125, 126}));
}

TEST(NamedCall, ARepeatingCallMayCancelItselfFromItsFirstCall) {
  Engine e;
  Owner owner(e);
  int calls = 0;
  // With no delay the first call runs inside InvokeRepeating, so the cancel comes before that
  // function returns and must still end the series.
  owner.InvokeRepeating("once", 0.f, 0.1f, [&] {
    ++calls;
    owner.CancelInvoke("once");
  });
  StepFrames(e, 60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(owner.IsInvoking());
}

}  // namespace
}  // namespace kp
