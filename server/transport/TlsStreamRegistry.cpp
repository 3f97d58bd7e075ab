#include "server/transport/TlsStreamRegistry.h"

#include <vector>

namespace kp::server {

TlsStreamRegistry::TlsStreamRegistry(boost::asio::execution_context& context)
    : service(context) {}

void TlsStreamRegistry::Add(const std::shared_ptr<TlsStream::Core>& core) {
  std::lock_guard lock(mutex_);
  cores_[core.get()] = core;
}

void TlsStreamRegistry::Remove(const TlsStream::Core* core) {
  std::lock_guard lock(mutex_);
  cores_.erase(core);
}

// The handlers go outside the lock: letting go of one may end its connection, and with it a
// core, which removes itself here.
void TlsStreamRegistry::shutdown() {
  std::vector<std::shared_ptr<TlsStream::Core>> live;
  {
    std::lock_guard lock(mutex_);
    for (auto& [address, core] : cores_) {
      if (auto alive = core.lock()) live.push_back(std::move(alive));
    }
  }
  for (auto& core : live) TlsStream::LetGoOfHandlers(*core);
}

}  // namespace kp::server
