#include "server/transport/HttpsListener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <spdlog/spdlog.h>

#include "server/transport/HttpsSession.h"

namespace kp::server {

namespace asio = boost::asio;

HttpsListener::HttpsListener(asio::io_context& io, asio::ssl::context& tls,
                             TransportContext& context, const asio::ip::tcp::endpoint& endpoint)
    : io_(io), tls_(tls), context_(context), acceptor_(asio::make_strand(io)) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  port_ = acceptor_.local_endpoint().port();
}

void HttpsListener::Run() { DoAccept(); }

void HttpsListener::Stop() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
  });
}

void HttpsListener::DoAccept() {
  acceptor_.async_accept(asio::make_strand(io_),
                         [self = shared_from_this()](boost::system::error_code ec,
                                                     asio::ip::tcp::socket socket) {
                           self->OnAccept(ec, std::move(socket));
                         });
}

void HttpsListener::OnAccept(boost::system::error_code ec, asio::ip::tcp::socket socket) {
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (!ec) {
    boost::system::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    std::make_shared<HttpsSession>(std::move(socket), tls_, context_)->Run();
  } else {
    spdlog::warn("accept failed: {}", ec.message());
  }
  DoAccept();
}

}  // namespace kp::server
