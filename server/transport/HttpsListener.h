#pragma once
// The server's one listening port: TLS, then HTTP/1.1 with keep-alive. A request for
// "/socket.io/" that asks for a WebSocket becomes a table socket (EngineIoSession); requests
// below "/velden-images/" are the picture folder; everything else is the REST catalogue.
// Owned by the GameServer; Stop() closes the acceptor, and connections end with their clients.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>

#include "server/transport/TransportContext.h"

namespace kp::server {

class HttpsListener : public std::enable_shared_from_this<HttpsListener> {
 public:
  HttpsListener(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                TransportContext& context, const boost::asio::ip::tcp::endpoint& endpoint);

  void Run();
  void Stop();
  unsigned short Port() const { return port_; }

 private:
  void DoAccept();
  void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  TransportContext& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
};

}  // namespace kp::server
