#pragma once
// Where the game's randomness comes from. Deals use SecureRandom (OpenSSL's CSPRNG); tests hand
// in a source of their own. Implementations need not be thread-safe: each table holds its own.

#include <cstdint>

namespace kp::server {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform integer in [0, bound); bound > 0.
  virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

class SecureRandom : public RandomSource {
 public:
  // Throws std::runtime_error when the CSPRNG cannot deliver (it is never silently weak).
  std::uint32_t Below(std::uint32_t bound) override;
};

}  // namespace kp::server
