/*
 * Counts open connections, in total and per peer address, and the bytes queued for writing. Admit
 * hands out a token whose destruction calls Release, while a successful ReserveQueued must be
 * matched by the caller with ReleaseQueued for the same bytes. One mutex guards the counters, so a
 * check and its update are a single step.
 */
#include "server/transport/ConnectionLimits.h"

namespace kp::server {

std::shared_ptr<void> ConnectionLimits::Admit(const std::string& address, std::string& refusal) {
  std::lock_guard lock(mutex_);
  if (connections_ >= caps_.maxConnections) {
    refusal = "connections at max_connections (" + std::to_string(caps_.maxConnections) + ")";
    return nullptr;
  }
  auto& fromAddress = perAddress_[address];
  if (fromAddress >= caps_.maxPerAddress) {
    refusal = "connections from " + address + " at max_connections_per_address (" +
              std::to_string(caps_.maxPerAddress) + ")";
    return nullptr;
  }
  ++connections_;
  ++fromAddress;
  // The deleter gives the place back; the pointer itself is only a token.
  return std::shared_ptr<void>(this, [address](ConnectionLimits* limits) {
    // The token holds a bare pointer, so this object must outlive the last copy.
    limits->Release(address);
  });
}

void ConnectionLimits::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  --connections_;
  if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second <= 0)
    perAddress_.erase(it);
}

bool ConnectionLimits::ReserveQueued(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Landing exactly on the limit still fits: with 90 of 100 queued, 10 more pass and 11 do not.
  if (queued_ + static_cast<std::int64_t>(bytes) > caps_.totalQueueLimit) return false;
  queued_ += static_cast<std::int64_t>(bytes);
  return true;
}

void ConnectionLimits::ReleaseQueued(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  queued_ -= static_cast<std::int64_t>(bytes);
}

std::int64_t ConnectionLimits::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::int64_t ConnectionLimits::QueuedBytes() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

}  // namespace kp::server
