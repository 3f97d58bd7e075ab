#pragma once
// The Scheduler of the running server: tasks run on the threads that run the io_context, and
// every strand made here serialises its own tasks. Owned by whoever owns the io_context; it
// must outlive every strand and timer it made, and the io_context must outlive it.

#include <memory>

#include "server/game/Scheduler.h"

namespace boost::asio {
class io_context;
}

namespace kp::server {

class AsioScheduler : public Scheduler {
 public:
  explicit AsioScheduler(boost::asio::io_context& io);
  ~AsioScheduler() override;

  void Post(std::function<void()> fn) override;
  TimerHandle After(std::chrono::milliseconds delay, std::function<void()> fn) override;
  GameClock::time_point Now() const override;
  std::shared_ptr<Scheduler> MakeStrand() override;

 private:
  struct Strand;
  boost::asio::io_context& io_;
};

}  // namespace kp::server
