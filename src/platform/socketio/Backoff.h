#pragma once
// The wait before the next reconnection attempt: `initial` doubling with every failed attempt up
// to `max`, each wait moved up or down by at most `randomization` of itself so that many clients
// cut off at once do not all come back in the same instant. A value type; no clock, no I/O.

#include <chrono>
#include <cstdint>

namespace kp {

class Backoff {
 public:
  Backoff(std::chrono::milliseconds initial, std::chrono::milliseconds max, double randomization);

  // `attempt` counts the failed attempts before this wait (0 for the first); `random` is a draw
  // in [0, 1) that decides the direction and size of the spread.
  std::chrono::milliseconds Delay(std::uint32_t attempt, double random) const;

 private:
  std::chrono::milliseconds initial;
  std::chrono::milliseconds max;
  double randomization;
};

}  // namespace kp
