/*
 * Connects co_await in a Task to the scheduler: time, frame and condition waits queue the
 * suspended coroutine, while parent and child tasks hand control directly to each other.
 */
#include "platform/core/Task.h"

#include "platform/core/TaskScheduler.h"

namespace kp {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  if (auto next = h.promise().continuation) return next;
  // A started task has no continuation; control returns to TaskScheduler::Resume, which destroys
  // the finished frame.
  return std::noop_coroutine();
}

void Task::TimeAwaiter::await_suspend(std::coroutine_handle<> h) {
  promise.scheduler->WaitTime(clock, wake, h, promise.root);
}

void Task::FrameAwaiter::await_suspend(std::coroutine_handle<> h) {
  promise.scheduler->WaitFrame(h, promise.root);
}

void Task::UntilAwaiter::await_suspend(std::coroutine_handle<> h) {
  // The pointer stays valid because this awaiter lives in the suspended coroutine's frame.
  promise.scheduler->WaitUntil(&condition, h, promise.root);
}

std::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle parent) noexcept {
  auto& p = child.promise();
  p.scheduler = parent.promise().scheduler;
  // The child's waits carry the started task's id, so stopping that task cancels them too.
  p.root = parent.promise().root;
  p.continuation = parent;
  return child;
}

void Task::ChildAwaiter::await_resume() {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

Task::TimeAwaiter Task::promise_type::await_transform(Seconds s) {
  return {*this, 0, scheduler->Now(0) + s.value};
}

Task::TimeAwaiter Task::promise_type::await_transform(RealSeconds s) {
  return {*this, 1, scheduler->Now(1) + s.value};
}

Task::TimeAwaiter Task::promise_type::await_transform(AtGameTime t) { return {*this, 0, t.time}; }

}  // namespace kp
