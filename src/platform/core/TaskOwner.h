#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TaskScheduler.h"

namespace kp {

class Engine;

// Something that timed tasks and named timed calls belong to: a view element or a scene.
// Destroying the owner (or calling StopAllTasks / CancelInvoke) ends them at once.
class TaskOwner {
 public:
  explicit TaskOwner(Engine& engine) : engine_(&engine) {}
  virtual ~TaskOwner();
  TaskOwner(const TaskOwner&) = delete;
  TaskOwner& operator=(const TaskOwner&) = delete;

  // Starts the task at once (it runs up to its first wait before this returns). An owner that
  // is on its way out (a destroyed element) starts nothing and returns an inert handle.
  TaskHandle StartTask(Task task);
  // Stops the tasks started with StartTask; named timed calls go on.
  void StopAllTasks();

  // Calls fn once, delay seconds of game time from now (a zero delay: in the next frame).
  void Invoke(std::string name, float delay, std::function<void()> fn);
  // Calls fn after firstDelay seconds (a zero first delay: at once, before this returns), then
  // every interval seconds on a fixed schedule, until cancelled. An interval of zero or less
  // repeats every frame.
  void InvokeRepeating(std::string name, float firstDelay, float interval,
                       std::function<void()> fn);
  // Cancels every pending or repeating call of that name; CancelInvoke() cancels all of them.
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  Engine& GetEngine() const { return *engine_; }

 protected:
  // Ends every task and named call; used by owners that die in steps (elements on Destroy).
  void EndAllTimedWork();
  // False once the owner is on its way out: new tasks and calls are refused.
  virtual bool AcceptsTimedWork() const { return true; }

 private:
  struct Named {
    std::string name;
    TaskHandle handle;
  };
  void Prune();

  Engine* engine_;
  std::vector<TaskHandle> tasks_;
  std::vector<Named> named_;
  std::size_t pruneAt_ = 16;
};

}  // namespace kp
