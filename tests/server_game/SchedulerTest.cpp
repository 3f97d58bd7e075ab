/*
 * Pins down when scheduled work runs: posted tasks when the loop is driven, delayed ones once
 * their time has come, cancelled ones not at all. The manual scheduler's clock moves only when a
 * test advances it, so its tests need no real waiting. The Asio test instead drives an io_context
 * until it has no work left.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "server/game/AsioScheduler.h"
#include "server/game/ManualScheduler.h"

namespace kp::server {
namespace {

using namespace std::chrono_literals;

TEST(ManualScheduler, RunsTimersInTimeOrderAndOnlyWhenTheClockGetsThere) {
  ManualScheduler scheduler;
  auto strand = scheduler.MakeStrand();
  std::string order;
  const auto start = scheduler.Now();
  strand->After(300ms, [&] { order += 'c'; });
  strand->After(100ms, [&] { order += 'a'; });
  scheduler.After(100ms, [&] { order += 'b'; });  // same time: the order queued
  strand->Post([&] { order += 'p'; });
  EXPECT_EQ(order, "");
  scheduler.RunReady();
  EXPECT_EQ(order, "p");
  // At 99 ms both 100 ms timers are still one short; the next 1 ms step makes them due, so a timer
  // must fire at its exact time, not after it.
  scheduler.AdvanceBy(99ms);
  EXPECT_EQ(order, "p");
  scheduler.AdvanceBy(1ms);
  EXPECT_EQ(order, "pab");
  scheduler.AdvanceBy(1s);
  EXPECT_EQ(order, "pabc");
  EXPECT_EQ(scheduler.Now() - start, 1100ms);
}

TEST(ManualScheduler, CancelledCallsNeverRunAndHandlesTellWhatIsPending) {
  ManualScheduler scheduler;
  int ran = 0;
  TimerHandle handle = scheduler.After(10ms, [&] { ++ran; });
  // Queued second but due first; the 20 ms advance runs this one alone, since the other was
  // cancelled, and ran ends at 1.
  TimerHandle done = scheduler.After(5ms, [&] { ++ran; });
  EXPECT_TRUE(handle.Pending());
  handle.Cancel();
  EXPECT_FALSE(handle.Pending());
  scheduler.AdvanceBy(20ms);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(done.Pending()) << "a call that ran is no longer pending";
  EXPECT_FALSE(TimerHandle{}.Pending());
  TimerHandle{}.Cancel();
}

TEST(ManualScheduler, ATaskThatKeepsPostingItselfCannotHangTheTest) {
  ManualScheduler scheduler;
  std::function<void()> again = [&] { scheduler.Post(again); };
  scheduler.Post(again);
  // Each run queues the next, so the queue never empties; the argument caps the run.
  EXPECT_EQ(scheduler.RunReady(50), 50);
}

TEST(AsioScheduler, StrandTasksRunInOrderAndCancelledTimersDoNot) {
  boost::asio::io_context io;
  AsioScheduler scheduler(io);
  auto strand = scheduler.MakeStrand();
  std::string order;
  for (char c : std::string("abc")) strand->Post([&order, c] { order += c; });
  TimerHandle cancelled = strand->After(0ms, [&] { order += 'x'; });
  cancelled.Cancel();
  strand->After(0ms, [&] { order += 't'; });
  io.run();
  EXPECT_EQ(order, "abct");
}

}  // namespace
}  // namespace kp::server
