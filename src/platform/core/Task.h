#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace kp {

class TaskScheduler;

// Names one started task. Slots are reused; the generation tells a stale id from a live one.
struct TaskId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool operator==(const TaskId&) const = default;
};

// What a task may wait for. A wait always lasts at least until the next frame, so a wait of
// zero seconds resumes in the next frame, never in the current one.
struct Seconds {  // game time: stretched by the time scale, frozen at time scale 0
  double value = 0.0;
};
struct RealSeconds {  // wall time of the frame loop, blind to the time scale
  double value = 0.0;
};
struct NextFrame {};
// Resumes in the first frame at or after the given game time (Engine::Time()).
struct AtGameTime {
  double time = 0.0;
};
// Checked at once (no wait when already true), then once per frame until it holds.
struct Until {
  std::function<bool()> condition;
};

// A timed task: a C++20 coroutine (`Task Blink() { co_await Seconds{1}; ... }`). Move-only; it
// does nothing until it is started on an owner (TaskOwner::StartTask) or awaited by another task
// (`co_await Child();`, which runs the child to its end, then goes on). Started tasks belong to
// the scheduler until they end or are stopped; stopping destroys the frame at once and nothing
// of it runs again. An exception thrown by an awaited child is rethrown in the parent; one that
// escapes a started task ends it and is reported to Engine::ReportError.
class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct TimeAwaiter {
    promise_type& promise;
    int clock;  // 0 game time, 1 wall time
    double wake;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };

  struct FrameAwaiter {
    promise_type& promise;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };

  struct UntilAwaiter {
    promise_type& promise;
    std::function<bool()> condition;
    bool await_ready() { return !condition || condition(); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };

  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();
  };

  struct promise_type {
    TaskScheduler* scheduler = nullptr;
    TaskId root;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    TimeAwaiter await_transform(Seconds s);
    TimeAwaiter await_transform(RealSeconds s);
    TimeAwaiter await_transform(AtGameTime t);
    FrameAwaiter await_transform(NextFrame) { return {*this}; }
    UntilAwaiter await_transform(Until u) { return {*this, std::move(u.condition)}; }
    ChildAwaiter await_transform(Task&& child) noexcept { return {child.handle_}; }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Gives the frame up to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  Handle handle_;
};

}  // namespace kp
