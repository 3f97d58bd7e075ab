#pragma once
// A Scheduler for tests: one thread, a clock that moves only when the test says so. Posted tasks
// and due timers run inside RunReady / AdvanceBy, in time order (ties in the order queued).
// Strands share the clock and the queue, so a test sees every table's tasks in one order.
// Owned by the test; it must outlive everything that holds one of its strands.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "server/game/Scheduler.h"

namespace kp::server {

class ManualScheduler : public Scheduler {
 public:
  ManualScheduler();

  void Post(std::function<void()> fn) override;
  TimerHandle After(std::chrono::milliseconds delay, std::function<void()> fn) override;
  GameClock::time_point Now() const override { return now_; }
  std::shared_ptr<Scheduler> MakeStrand() override;

  // Runs every task due at the current time, including tasks they queue for now. Returns how
  // many ran; stops after `limit` so a task that keeps re-posting itself cannot hang a test.
  int RunReady(int limit = 100000);
  // Moves the clock forward by `step`, running each timer at its own due time.
  int AdvanceBy(std::chrono::milliseconds step, int limit = 100000);
  // Advances to the next due timer and runs it; false when nothing is queued.
  bool RunNext();
  bool Idle() const { return queue_.empty(); }

 private:
  struct Task {
    std::function<void()> fn;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  using Key = std::pair<GameClock::time_point, std::uint64_t>;

  void Queue(GameClock::time_point at, Task task);
  bool RunFirstDue(GameClock::time_point until);

  GameClock::time_point now_;
  std::uint64_t sequence_ = 0;
  std::map<Key, Task> queue_;
};

}  // namespace kp::server
