#pragma once
// Where the game's work runs and how it waits. Every table runs on a strand of its own (tasks of
// one strand never run at the same time and run in the order posted), so a table needs no locks.
// The real scheduler (AsioScheduler) sits on an io_context; the manual one (ManualScheduler)
// lets tests own time: nothing runs until the test advances the clock.
//
// A Scheduler outlives every strand it made and every task queued on it.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kp::server {

using GameClock = std::chrono::steady_clock;

// Cancels a timed call. Copies share one call; a default handle refers to none. Cancelling
// from the call's own strand guarantees it will not run; from elsewhere it may already be
// running.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled)
      : cancelled_(std::move(cancelled)) {}

  // The same call, and `revoked` is set by Cancel() only (the schedulers also mark a call that
  // has run as no longer pending): for a call whose work may run later than its timer.
  TimerHandle(TimerHandle timer, std::shared_ptr<std::atomic<bool>> revoked)
      : cancelled_(std::move(timer.cancelled_)), revoked_(std::move(revoked)) {}

  void Cancel() {
    if (cancelled_) cancelled_->store(true);
    if (revoked_) revoked_->store(true);
  }
  bool Pending() const { return cancelled_ && !cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::shared_ptr<std::atomic<bool>> revoked_;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  virtual void Post(std::function<void()> fn) = 0;
  // Runs `fn` at once where it may (a strand free and the caller on one of its threads), saving
  // another thread's wake-up; otherwise as Post. The caller holds no lock that `fn` may take.
  virtual void Dispatch(std::function<void()> fn) { Post(std::move(fn)); }
  virtual TimerHandle After(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  virtual GameClock::time_point Now() const = 0;

  // A new serial executor on the same clock and threads.
  virtual std::shared_ptr<Scheduler> MakeStrand() = 0;
};

}  // namespace kp::server
