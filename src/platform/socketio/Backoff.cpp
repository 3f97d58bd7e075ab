#include "platform/socketio/Backoff.h"

#include <algorithm>
#include <cmath>

namespace kp {

Backoff::Backoff(std::chrono::milliseconds initial, std::chrono::milliseconds max,
                 double randomization)
    : initial(initial), max(max), randomization(std::clamp(randomization, 0.0, 1.0)) {}

std::chrono::milliseconds Backoff::Delay(std::uint32_t attempt, double random) const {
  const double base = std::min(static_cast<double>(initial.count()) * std::exp2(std::min(attempt, 30u)),
                               static_cast<double>(max.count()));
  // The first half of the draw lowers the wait, the second half raises it, by up to the spread.
  const double spread = base * randomization;
  const double moved = random < 0.5 ? base - spread * (random * 2) : base + spread * (random * 2 - 1);
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(std::min(moved, static_cast<double>(max.count()))));
}

}  // namespace kp
