#pragma once
// One HTTPS connection: TLS handshake, then requests one after another until the client closes
// or a request asks to become a table socket. Keeps itself alive with shared_from_this while a
// handler is pending; every step has a deadline, so a silent client cannot hold it open.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <optional>

#include "server/transport/TlsStream.h"
#include "server/transport/TransportContext.h"

namespace kp::server {

class HttpsSession : public std::enable_shared_from_this<HttpsSession> {
 public:
  static constexpr std::size_t kBodyLimit = 64 * 1024;

  // `slot` is the connection's place in the ConnectionLimits, held for as long as it lives.
  HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
               TransportContext& context, std::shared_ptr<void> slot);
  void Run();

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void OnHandshake(boost::beast::error_code ec);
  void DoRead();
  void OnRead(boost::beast::error_code ec, std::size_t bytes);
  bool IsTableSocket(const Request& request) const;
  Response Answer(const Request& request);
  void OnWrite(bool keepAlive, boost::beast::error_code ec, std::size_t bytes);
  void DoClose();

  TlsStream stream_;
  TransportContext& context_;
  std::shared_ptr<void> slot_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<Response> response_;
};

}  // namespace kp::server
