/*
 * Accepts TCP connections and starts an HttpsSession for each one the connection limits admit. Run
 * starts the loop; OnAccept then admits the socket and accepts again, or after an error lets
 * BackOff wait first. The handlers and the work posted by Stop run on the acceptor's strand, so
 * they share the acceptor, timer and delay without a lock. Pending handlers keep the listener
 * alive through shared_from_this, so a shared_ptr must own it before Run or Stop is called.
 */
#include "server/transport/HttpsListener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/transport/ConnectionLimits.h"
#include "server/transport/HttpsSession.h"

namespace kp::server {

namespace asio = boost::asio;

HttpsListener::HttpsListener(asio::io_context& io, asio::ssl::context& tls,
                             TransportContext& context, const asio::ip::tcp::endpoint& endpoint)
    : io_(io),
      tls_(tls),
      context_(context),
      acceptor_(asio::make_strand(io)),
      backoff_(acceptor_.get_executor()) {
  // These overloads throw, so a port that cannot be bound makes the constructor fail.
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  // Read back from the socket, because binding to port 0 lets the system choose one.
  port_ = acceptor_.local_endpoint().port();
}

void HttpsListener::Run() { DoAccept(); }

void HttpsListener::Stop() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
    self->backoff_.cancel();
  });
}

void HttpsListener::DoAccept() {
  // Each accepted socket gets its own strand, so connections do not wait for each other's
  // handlers.
  acceptor_.async_accept(asio::make_strand(io_),
                         [self = shared_from_this()](boost::system::error_code ec,
                                                     asio::ip::tcp::socket socket) {
                           self->OnAccept(ec, std::move(socket));
                         });
}

void HttpsListener::OnAccept(boost::system::error_code ec, asio::ip::tcp::socket socket) {
  // An accept may have succeeded just before Stop closed the acceptor, so the error code alone
  // does not reveal a stop.
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec) return BackOff(ec);
  nextBackoff_ = kFirstBackoff;
  Admit(std::move(socket));
  DoAccept();
}

void HttpsListener::Admit(asio::ip::tcp::socket socket) {
  boost::system::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  std::string refusal;
  // The place is taken before a session exists; if none is created, dropping the slot gives it
  // back.
  auto slot = context_.limits.Admit(peer.address().to_string(), refusal);
  if (!slot) {
    std::int64_t quieted = 0;
    if (refusals_.Allow(LogThrottle::Clock::now(), quieted))
      spdlog::warn("connection from {} refused: {} ({} more refused since the last line)",
                   peer.address().to_string(), refusal, quieted);
    socket.close(ec);
    return;
  }
  socket.set_option(asio::ip::tcp::no_delay(true), ec);
  std::make_shared<HttpsSession>(std::move(socket), tls_, context_, std::move(slot))->Run();
}

// The usual cause is a full file descriptor table: accepting again at once would fail again
// at once, a spinning core and a flood of log lines until connections close.
void HttpsListener::BackOff(const boost::system::error_code& ec) {
  std::int64_t quieted = 0;
  if (acceptErrors_.Allow(LogThrottle::Clock::now(), quieted))
    spdlog::warn("accept failed: {} (again {} times since the last line); next try in {} ms",
                 ec.message(), quieted, nextBackoff_.count());
  backoff_.expires_after(nextBackoff_);
  // The doubled delay, capped at kLongestBackoff, applies to the next failure; a successful accept
  // resets it.
  nextBackoff_ = std::min(nextBackoff_ * 2, kLongestBackoff);
  backoff_.async_wait([self = shared_from_this()](boost::system::error_code waited) {
    if (!waited && self->acceptor_.is_open()) self->DoAccept();
  });
}

}  // namespace kp::server
