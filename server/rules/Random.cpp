#include "server/rules/Random.h"

#include <openssl/rand.h>

#include <limits>
#include <stdexcept>

namespace kp::server {

std::uint32_t SecureRandom::Below(std::uint32_t bound) {
  if (bound <= 1) return 0;
  // Rejection sampling: the top partial block of the 32-bit range would favour small values.
  const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() -
                              std::numeric_limits<std::uint32_t>::max() % bound;
  for (;;) {
    std::uint32_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
      throw std::runtime_error("random source failed");
    }
    if (value < limit) return value % bound;
  }
}

}  // namespace kp::server
