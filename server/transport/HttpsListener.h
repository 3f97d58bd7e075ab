#pragma once
// The server's one listening port: TLS, then HTTP/1.1 with keep-alive. A request for
// "/socket.io/" that asks for a WebSocket becomes a table socket (EngineIoSession); requests
// below "/velden-images/" are the picture folder; everything else is the REST catalogue.
// Owned by the GameServer; Stop() closes the acceptor, and connections end with their clients.
//
// A connection past the caps of the ConnectionLimits is closed as soon as it is accepted. When
// accepting fails (out of file descriptors), the listener waits before it tries again, longer
// each time the failure repeats, and logs it at most once a second.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>

#include "server/transport/LogThrottle.h"
#include "server/transport/TransportContext.h"

namespace kp::server {

class HttpsListener : public std::enable_shared_from_this<HttpsListener> {
 public:
  HttpsListener(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                TransportContext& context, const boost::asio::ip::tcp::endpoint& endpoint);

  void Run();
  void Stop();
  unsigned short Port() const { return port_; }

  static constexpr std::chrono::milliseconds kFirstBackoff{10};
  static constexpr std::chrono::milliseconds kLongestBackoff{1000};

 private:
  void DoAccept();
  void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void Admit(boost::asio::ip::tcp::socket socket);
  void BackOff(const boost::system::error_code& ec);

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  TransportContext& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer backoff_;
  std::chrono::milliseconds nextBackoff_ = kFirstBackoff;
  LogThrottle acceptErrors_;
  LogThrottle refusals_;
  unsigned short port_ = 0;
};

}  // namespace kp::server
