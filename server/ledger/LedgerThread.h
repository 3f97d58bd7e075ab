#pragma once
// The LedgerQueue of the running server: one thread of its own runs the jobs in order. Stop()
// (or the destructor) runs what is still queued, then ends the thread; jobs submitted after
// that run on the caller's thread, so a write is never dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "server/ledger/LedgerQueue.h"

namespace kp::server {

class LedgerThread final : public LedgerQueue {
 public:
  LedgerThread();
  ~LedgerThread() override;
  LedgerThread(const LedgerThread&) = delete;
  LedgerThread& operator=(const LedgerThread&) = delete;

  void Submit(std::function<void()> job) override;
  void Stop();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kp::server
