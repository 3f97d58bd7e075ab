#include "platform/core/TaskScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Engine.h"

namespace kp {

namespace {
// Frame times are sums of float steps: a wait that should end on a frame may miss it by a
// rounding error, so a wake time this close counts as reached.
constexpr double kTimeTolerance = 1e-5;
}  // namespace

struct TaskScheduler::Slot {
  Task::Handle root;
  std::uint32_t generation = 1;
  TaskOwner* owner = nullptr;
  bool inUse = false;
  bool resuming = false;
  bool stopRequested = false;
};

struct TaskScheduler::Timed {
  double wake;
  std::uint64_t order;
  int clock;
  std::uint64_t queuedFrame;
  std::coroutine_handle<> handle;
  TaskId id;
  // std::push_heap keeps the greatest first: invert for the earliest first.
  bool operator<(const Timed& o) const {
    return wake != o.wake ? wake > o.wake : order > o.order;
  }
};

struct TaskScheduler::Waiting {
  std::coroutine_handle<> handle;
  TaskId id;
  std::uint64_t queuedFrame;
  std::function<bool()>* condition = nullptr;
};

void TaskHandle::Stop() {
  if (scheduler_) scheduler_->Stop(id_);
}

bool TaskHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(id_); }

TaskScheduler::TaskScheduler(Engine& engine) : engine_(engine) {}

TaskScheduler::~TaskScheduler() {
  for (std::uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].inUse) Finish(i);
}

TaskHandle TaskScheduler::Start(Task task, TaskOwner* owner) {
  Task::Handle h = task.Release();
  if (!h) return {};
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.root = h;
  s.owner = owner;
  s.inUse = true;
  s.resuming = false;
  s.stopRequested = false;
  ++running_;
  TaskId id{index, s.generation};
  h.promise().scheduler = this;
  h.promise().root = id;
  Resume(h, id);
  return TaskHandle(this, id);
}

bool TaskScheduler::Live(TaskId id) const {
  if (id.slot >= slots_.size()) return false;
  const Slot& s = slots_[id.slot];
  return s.inUse && s.generation == id.generation && !s.stopRequested;
}

bool TaskScheduler::IsRunning(TaskId id) const { return Live(id); }

void TaskScheduler::Stop(TaskId id) {
  if (!Live(id)) return;
  Slot& s = slots_[id.slot];
  if (s.resuming) {
    // Destroying a frame that is executing is undefined: end it when it next suspends.
    s.stopRequested = true;
    return;
  }
  Finish(id.slot);
}

void TaskScheduler::ForgetOwner(TaskId id) {
  if (id.slot < slots_.size() && slots_[id.slot].generation == id.generation)
    slots_[id.slot].owner = nullptr;
}

void TaskScheduler::Resume(std::coroutine_handle<> h, TaskId id) {
  slots_[id.slot].resuming = true;
  h.resume();
  // slots_ may have grown meanwhile: index again.
  Slot& s = slots_[id.slot];
  s.resuming = false;
  if (s.root.done()) {
    if (auto error = s.root.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        engine_.ReportError("task", e);
      } catch (...) {
        engine_.ReportError("task", std::runtime_error("unknown exception"));
      }
    }
    Finish(id.slot);
  } else if (s.stopRequested) {
    Finish(id.slot);
  }
}

void TaskScheduler::Finish(std::uint32_t index) {
  Slot& s = slots_[index];
  Task::Handle root = s.root;
  s.root = {};
  s.owner = nullptr;
  s.inUse = false;
  s.stopRequested = false;
  ++s.generation;
  freeSlots_.push_back(index);
  --running_;
  // Last: the frame's destructors may start or stop other tasks.
  root.destroy();
}

void TaskScheduler::WaitTime(int clock, double wake, std::coroutine_handle<> h, TaskId id) {
  stagedTimed_.push_back({wake, order_++, clock == 0 ? 0 : 1, engine_.FrameCount(), h, id});
}

void TaskScheduler::WaitFrame(std::coroutine_handle<> h, TaskId id) {
  nextFrame_.push_back({h, id, engine_.FrameCount()});
}

void TaskScheduler::WaitUntil(std::function<bool()>* condition, std::coroutine_handle<> h, TaskId id) {
  conditions_.push_back({h, id, engine_.FrameCount(), condition});
}

double TaskScheduler::Now(int clock) const {
  return clock == 0 ? engine_.Time() : engine_.UnscaledTime();
}

void TaskScheduler::ResumeDue() {
  // A wait begun in this frame (in a pump, an update, or by a task resumed just now) lasts at
  // least until the next frame.
  const std::uint64_t frame = engine_.FrameCount();
  std::size_t kept = 0;
  for (auto& t : stagedTimed_) {
    if (t.queuedFrame >= frame) {
      stagedTimed_[kept++] = t;
      continue;
    }
    auto& heap = timed_[t.clock];
    heap.push_back(t);
    std::push_heap(heap.begin(), heap.end());
  }
  stagedTimed_.resize(kept);

  stagedFrame_.clear();
  stagedFrame_.swap(nextFrame_);
  for (auto& w : stagedFrame_) {
    if (w.queuedFrame >= frame)
      nextFrame_.push_back(w);
    else if (Live(w.id))
      Resume(w.handle, w.id);
  }

  ResumeTimed(0, engine_.Time());
  ResumeTimed(1, engine_.UnscaledTime());

  std::vector<Waiting> waiting;
  waiting.swap(conditions_);
  for (auto& w : waiting) {
    if (!Live(w.id)) continue;
    bool ready = false;
    try {
      ready = (*w.condition)();
    } catch (const std::exception& e) {
      engine_.ReportError("task condition", e);
      Stop(w.id);
      continue;
    }
    if (ready)
      Resume(w.handle, w.id);
    else
      conditions_.push_back(w);
  }
}

void TaskScheduler::ResumeTimed(int clock, double now) {
  auto& heap = timed_[clock];
  // Stopped tasks leave their long waits behind; drop them before they pile up.
  if (heap.size() > 64 && heap.size() > 2 * running_) {
    std::erase_if(heap, [this](const Timed& t) { return !Live(t.id); });
    std::make_heap(heap.begin(), heap.end());
  }
  while (!heap.empty() && heap.front().wake <= now + kTimeTolerance) {
    std::pop_heap(heap.begin(), heap.end());
    Timed t = heap.back();
    heap.pop_back();
    if (Live(t.id)) Resume(t.handle, t.id);
  }
}

}  // namespace kp
