#include "platform/core/TaskOwner.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace kp {

namespace {

Task CallAfter(double delay, std::function<void()> fn) {
  co_await Seconds{delay};
  fn();
}

// On a fixed schedule, so that the calls do not drift by a part of a frame each time; a late
// frame gives one call, not a burst to catch up.
Task CallEvery(Engine& engine, double firstAt, double interval, std::function<void()> fn) {
  double next = firstAt;
  for (;;) {
    // A time already reached (no interval) still waits for the next frame.
    co_await AtGameTime{next};
    next = interval <= 0.0 ? engine.Time() : next + interval;
    if (next <= engine.Time() && interval > 0.0) next = engine.Time() + interval;
    fn();
  }
}

}  // namespace

TaskOwner::~TaskOwner() { EndAllTimedWork(); }

TaskHandle TaskOwner::StartTask(Task task) {
  if (!AcceptsTimedWork()) return {};
  Prune();
  TaskHandle h = engine_->Tasks().Start(std::move(task), this);
  if (h.IsRunning()) tasks_.push_back(h);
  return h;
}

void TaskOwner::StopAllTasks() {
  std::vector<TaskHandle> tasks;
  tasks.swap(tasks_);
  for (auto& t : tasks) t.Stop();
}

void TaskOwner::Invoke(std::string name, float delay, std::function<void()> fn) {
  if (!AcceptsTimedWork()) return;
  Prune();
  TaskHandle h = engine_->Tasks().Start(CallAfter(delay, std::move(fn)), this);
  named_.push_back({std::move(name), h});
}

void TaskOwner::InvokeRepeating(std::string name, float firstDelay, float interval,
                                std::function<void()> fn) {
  if (!AcceptsTimedWork()) return;
  Prune();
  const double now = engine_->Time();
  const bool atOnce = firstDelay <= 0.f;
  const double firstAt = atOnce ? now + interval : now + firstDelay;
  TaskHandle h = engine_->Tasks().Start(CallEvery(*engine_, firstAt, interval, fn), this);
  named_.push_back({std::move(name), h});
  // Registered first, so that the first call may already cancel its own repetition.
  if (atOnce) fn();
}

void TaskOwner::CancelInvoke(std::string_view name) {
  std::vector<TaskHandle> stop;
  for (auto& n : named_)
    if (n.name == name) stop.push_back(n.handle);
  std::erase_if(named_, [&](const Named& n) { return n.name == name; });
  for (auto& h : stop) h.Stop();
}

void TaskOwner::CancelInvoke() {
  std::vector<Named> named;
  named.swap(named_);
  for (auto& n : named) n.handle.Stop();
}

bool TaskOwner::IsInvoking(std::string_view name) const {
  return std::any_of(named_.begin(), named_.end(),
                     [&](const Named& n) { return n.name == name && n.handle.IsRunning(); });
}

bool TaskOwner::IsInvoking() const {
  return std::any_of(named_.begin(), named_.end(),
                     [](const Named& n) { return n.handle.IsRunning(); });
}

void TaskOwner::EndAllTimedWork() {
  StopAllTasks();
  CancelInvoke();
}

void TaskOwner::Prune() {
  // Amortised: an owner that starts many short tasks does not rescan on every start.
  if (tasks_.size() + named_.size() < pruneAt_) return;
  std::erase_if(tasks_, [](const TaskHandle& h) { return !h.IsRunning(); });
  std::erase_if(named_, [](const Named& n) { return !n.handle.IsRunning(); });
  pruneAt_ = std::max<std::size_t>(16, 2 * (tasks_.size() + named_.size()));
}

}  // namespace kp
