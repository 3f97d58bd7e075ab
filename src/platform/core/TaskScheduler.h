#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Task.h"

namespace kp {

class Engine;
class TaskOwner;
class TaskScheduler;

// A started task as seen from outside. Copyable; once the task has ended or been stopped the
// handle is inert. It must not outlive the engine that runs the task.
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(TaskScheduler* scheduler, TaskId id) : scheduler_(scheduler), id_(id) {}

  void Stop();
  bool IsRunning() const;
  TaskId Id() const { return id_; }

 private:
  TaskScheduler* scheduler_ = nullptr;
  TaskId id_;
};

// Runs the engine's started tasks. Owned by the Engine; resumed once per frame, after the
// per-frame updates. Tasks waiting in the same frame resume in this order: next-frame waits,
// game-time waits, wall-time waits (each in the order they became due), then conditions.
class TaskScheduler {
 public:
  explicit TaskScheduler(Engine& engine);
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task at once up to its first wait. owner may be null (a task of nobody).
  TaskHandle Start(Task task, TaskOwner* owner);
  // Ends the task: its frame is destroyed at once, or, when the task stops itself while
  // running, as soon as it reaches its next wait.
  void Stop(TaskId id);
  bool IsRunning(TaskId id) const;
  // Called by a dying owner: its tasks are stopped by it, the scheduler forgets the owner.
  void ForgetOwner(TaskId id);

  // Called once per frame by the engine.
  void ResumeDue();

  std::size_t RunningCount() const { return running_; }
  Engine& GetEngine() { return engine_; }

  // For the awaiters of Task.
  void WaitTime(int clock, double wake, std::coroutine_handle<> h, TaskId id);
  void WaitFrame(std::coroutine_handle<> h, TaskId id);
  void WaitUntil(std::function<bool()>* condition, std::coroutine_handle<> h, TaskId id);
  double Now(int clock) const;

 private:
  struct Slot;
  struct Timed;
  struct Waiting;

  bool Live(TaskId id) const;
  void Resume(std::coroutine_handle<> h, TaskId id);
  void Finish(std::uint32_t slot);
  void ResumeTimed(int clock, double now);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Timed> timed_[2];          // min-heaps on (wake, order)
  std::vector<Timed> stagedTimed_;       // queued this frame, considered from the next
  std::vector<Waiting> nextFrame_;
  std::vector<Waiting> stagedFrame_;     // the next-frame waits being resumed
  std::vector<Waiting> conditions_;
  std::uint64_t order_ = 0;
  std::size_t running_ = 0;
};

}  // namespace kp
