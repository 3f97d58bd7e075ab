/*
 * Queues jobs under mutex_ for a single worker thread that runs them in order, and empties the
 * queue before Stop returns.
 */
#include "server/ledger/LedgerThread.h"

#include <spdlog/spdlog.h>

namespace kp::server {

LedgerThread::LedgerThread() : thread_([this] { Loop(); }) {}

LedgerThread::~LedgerThread() { Stop(); }

void LedgerThread::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Reached once Stop has begun; the lock is already released here, so the job may itself call
  // Submit.
  job();
}

void LedgerThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LedgerThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to write
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so Submit does not wait for the disk.
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      spdlog::error("ledger job: {}", e.what());
    }
    lock.lock();
  }
}

}  // namespace kp::server
