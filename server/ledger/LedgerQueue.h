#pragma once
// Where a table's ledger writes run, so that no network thread waits for the disk: a job is
// handed over and runs later on another thread, which posts its answer back to the table's
// strand itself. Jobs run one at a time in the order submitted. Whoever owns the queue keeps it
// alive until every table that holds it is closed.

#include <functional>

namespace kp::server {

class LedgerQueue {
 public:
  virtual ~LedgerQueue() = default;
  virtual void Submit(std::function<void()> job) = 0;
};

}  // namespace kp::server
