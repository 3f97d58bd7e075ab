#pragma once
// Every TLS stream's core of one io_context, so that the io_context's shutdown lets go of the
// handlers the cores keep, as Asio's own services do with theirs. A kept handler holds the
// connection that holds the core: without this, a connection still open when the server stops
// (its close handshake unanswered) would never be freed.

#include <boost/asio/execution_context.hpp>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/transport/TlsStream.h"

namespace kp::server {

class TlsStreamRegistry final : public boost::asio::execution_context::service {
 public:
  using key_type = TlsStreamRegistry;
  static inline boost::asio::execution_context::id id;

  explicit TlsStreamRegistry(boost::asio::execution_context& context);

  void Add(const std::shared_ptr<TlsStream::Core>& core);
  void Remove(const TlsStream::Core* core);

 private:
  void shutdown() override;

  std::mutex mutex_;
  std::unordered_map<const TlsStream::Core*, std::weak_ptr<TlsStream::Core>> cores_;
};

}  // namespace kp::server
