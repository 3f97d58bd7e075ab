/*
 * Runs queued tasks on the calling thread, against a clock that moves only as they are run. Posts
 * and timers share one map ordered by due time, then sequence number; RunFirstDue takes the first
 * entry, moves the clock to it and calls it. RunReady, AdvanceBy and RunNext differ in how far
 * ahead they let it look.
 */
#include "server/game/ManualScheduler.h"

namespace kp::server {

namespace {

// One queue serves every strand: a single thread already runs tasks one at a time.
class ManualStrand : public Scheduler {
 public:
  explicit ManualStrand(ManualScheduler& owner) : owner_(owner) {}
  void Post(std::function<void()> fn) override { owner_.Post(std::move(fn)); }
  TimerHandle After(std::chrono::milliseconds delay, std::function<void()> fn) override {
    return owner_.After(delay, std::move(fn));
  }
  GameClock::time_point Now() const override { return owner_.Now(); }
  std::shared_ptr<Scheduler> MakeStrand() override { return owner_.MakeStrand(); }

 private:
  ManualScheduler& owner_;
};

}  // namespace

ManualScheduler::ManualScheduler() : now_(GameClock::time_point{} + std::chrono::hours(1)) {}

void ManualScheduler::Post(std::function<void()> fn) {
  Queue(now_, Task{std::move(fn), std::make_shared<std::atomic<bool>>(false)});
}

TimerHandle ManualScheduler::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  Queue(now_ + std::max(delay, std::chrono::milliseconds{0}), Task{std::move(fn), cancelled});
  return TimerHandle{cancelled};
}

std::shared_ptr<Scheduler> ManualScheduler::MakeStrand() {
  return std::make_shared<ManualStrand>(*this);
}

void ManualScheduler::Queue(GameClock::time_point at, Task task) {
  queue_.emplace(Key{at, sequence_++}, std::move(task));
}

bool ManualScheduler::RunFirstDue(GameClock::time_point until) {
  if (queue_.empty() || queue_.begin()->first.first > until) return false;
  // The entry leaves the map before fn runs, so fn may queue more work, and even an immediate
  // repost becomes a new entry.
  auto node = queue_.extract(queue_.begin());
  now_ = std::max(now_, node.key().first);
  Task& task = node.mapped();
  if (!task.cancelled->load()) {
    task.cancelled->store(true);  // a handle of a call that ran is no longer pending
    task.fn();
  }
  // A cancelled task also returns true, so it counts towards the limit and the total.
  return true;
}

int ManualScheduler::RunReady(int limit) {
  int ran = 0;
  while (ran < limit && RunFirstDue(now_)) ++ran;
  return ran;
}

int ManualScheduler::AdvanceBy(std::chrono::milliseconds step, int limit) {
  const auto until = now_ + step;
  int ran = 0;
  while (ran < limit && RunFirstDue(until)) ++ran;
  // If the limit ended the loop, tasks may still be due before until, so the clock stays at the
  // last one taken.
  if (ran < limit) now_ = until;
  return ran;
}

bool ManualScheduler::RunNext() { return RunFirstDue(GameClock::time_point::max()); }

}  // namespace kp::server
