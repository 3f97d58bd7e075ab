/*
 * Runs the game's tasks on a Boost.Asio io_context. Post on the scheduler hands work to the
 * context itself, where tasks may overlap if several threads run it; a Strand puts an asio strand
 * over the same context, so its tasks and timer callbacks run one at a time. Timers of both kinds
 * go through StartTimer, whose handle shares one atomic flag with the callback.
 */
#include "server/game/AsioScheduler.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

namespace kp::server {

namespace {

template <class Executor>
TimerHandle StartTimer(Executor executor, std::chrono::milliseconds delay,
                       std::function<void()> fn) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto timer = std::make_shared<boost::asio::steady_timer>(executor, delay);
  // Capturing the timer's own shared_ptr keeps it alive until it fires. Cancel only sets the flag,
  // so a cancelled fn and its captures stay until the delay ends.
  timer->async_wait([timer, cancelled, fn = std::move(fn)](const boost::system::error_code& ec) {
    // The exchange also marks the call as run, so Pending() is false before fn starts.
    if (ec || cancelled->exchange(true)) return;
    fn();
  });
  return TimerHandle{cancelled};
}

}  // namespace

struct AsioScheduler::Strand : Scheduler {
  explicit Strand(boost::asio::io_context& io) : io(io), strand(boost::asio::make_strand(io)) {}

  void Post(std::function<void()> fn) override { boost::asio::post(strand, std::move(fn)); }
  void Dispatch(std::function<void()> fn) override {
    boost::asio::dispatch(strand, std::move(fn));
  }
  TimerHandle After(std::chrono::milliseconds delay, std::function<void()> fn) override {
    return StartTimer(strand, delay, std::move(fn));
  }
  GameClock::time_point Now() const override { return GameClock::now(); }
  std::shared_ptr<Scheduler> MakeStrand() override { return std::make_shared<Strand>(io); }

  boost::asio::io_context& io;
  boost::asio::strand<boost::asio::io_context::executor_type> strand;
};

AsioScheduler::AsioScheduler(boost::asio::io_context& io) : io_(io) {}
AsioScheduler::~AsioScheduler() = default;

void AsioScheduler::Post(std::function<void()> fn) { boost::asio::post(io_, std::move(fn)); }

TimerHandle AsioScheduler::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  return StartTimer(io_.get_executor(), delay, std::move(fn));
}

GameClock::time_point AsioScheduler::Now() const { return GameClock::now(); }

std::shared_ptr<Scheduler> AsioScheduler::MakeStrand() { return std::make_shared<Strand>(io_); }

}  // namespace kp::server
