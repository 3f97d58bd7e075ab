/*
 * Serves one TLS connection as a chain of asynchronous steps: handshake, read a request, answer
 * it, write the reply, read again. Each pending handler holds a shared pointer to the session, so
 * a handler that returns without starting another step lets the session end. A WebSocket upgrade
 * to the table address leaves the chain and takes the stream and the slot with it.
 */
#include "server/transport/HttpsSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <spdlog/spdlog.h>

#include "server/transport/EngineIoSession.h"
#include "server/transport/StaticFiles.h"

namespace kp::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

namespace {
constexpr auto kDeadline = std::chrono::seconds(30);
}

HttpsSession::HttpsSession(asio::ip::tcp::socket socket, asio::ssl::context& tls,
                           TransportContext& context, std::shared_ptr<void> slot)
    : stream_(std::move(socket), tls),
      context_(context),
      slot_(std::move(slot)) {}

void HttpsSession::Run() {
  // Dispatched so that the stream is first used on its own executor, where its handlers run too.
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    self->stream_.expires_after(std::chrono::milliseconds(self->context_.engineIo.handshakeTimeout));
    self->stream_.async_handshake(beast::bind_front_handler(&HttpsSession::OnHandshake, self));
  });
}

void HttpsSession::OnHandshake(beast::error_code ec) {
  if (ec) return;  // scanners and clients that do not trust us end here, quietly
  DoRead();
}

void HttpsSession::DoRead() {
  // A parser takes a single message, so each request needs a new one; buffer_ stays, as it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  parser_->header_limit(16 * 1024);
  // Not rearmed until the next DoRead or DoClose, so the 30 seconds cover waiting for the request,
  // reading it and writing the reply.
  stream_.expires_after(kDeadline);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&HttpsSession::OnRead, shared_from_this()));
}

// Decides by path and query alone: "/socket.io/?EIO=4&transport=websocket" passes, while EIO=3
// gets the 400 in OnRead.
bool HttpsSession::IsTableSocket(const Request& request) const {
  HttpRequest view;
  view.method = "GET";
  view.target = std::string(request.target());
  return view.Path() == "/socket.io/" && view.QueryValue("EIO") == "4" &&
         view.QueryValue("transport") == "websocket";
}

void HttpsSession::OnRead(beast::error_code ec, std::size_t) {
  if (ec == http::error::end_of_stream) return DoClose();
  // A malformed request, a body over 64 KiB or an expired deadline ends the connection here
  // without a reply.
  if (ec) return;
  Request request = parser_->release();
  if (beast::websocket::is_upgrade(request)) {
    if (IsTableSocket(request))
      return EngineIoSession::Start(context_, std::move(stream_), std::move(request),
                                    std::move(slot_));
    response_ = std::make_shared<Response>(http::status::bad_request, request.version());
    response_->body() = "unknown socket";
  } else {
    response_ = std::make_shared<Response>(Answer(request));
  }
  response_->set(http::field::server, "kesmarilo");
  response_->keep_alive(request.keep_alive());
  response_->prepare_payload();
  // The write only refers to the message, so response_ has to hold it until OnWrite.
  http::async_write(stream_, *response_,
                    beast::bind_front_handler(&HttpsSession::OnWrite, shared_from_this(),
                                              response_->keep_alive()));
}

HttpsSession::Response HttpsSession::Answer(const Request& request) {
  HttpRequest view;
  view.method = std::string(request.method_string());
  view.target = std::string(request.target());
  view.contentType = std::string(request[http::field::content_type]);
  view.body = request.body();
  view.cookie = std::string(request[http::field::cookie]);
  view.authorization = std::string(request[http::field::authorization]);
  HttpReply reply = context_.pictures.Handles(view) ? context_.pictures.Answer(view)
                                                    : context_.rest(view);
  Response response(static_cast<http::status>(reply.status), request.version());
  response.set(http::field::content_type, reply.contentType);
  if (!reply.setCookie.empty()) response.set(http::field::set_cookie, reply.setCookie);
  // set replaces a field of the same name, so an entry here overrides the content type or cookie
  // set above.
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.body() = std::move(reply.body);
  return response;
}

void HttpsSession::OnWrite(bool keepAlive, beast::error_code ec, std::size_t) {
  response_.reset();
  if (ec) return;
  if (!keepAlive) return DoClose();
  DoRead();
}

void HttpsSession::DoClose() {
  // Bounds the wait for the client's own end of the TLS stream.
  stream_.expires_after(std::chrono::seconds(5));
  stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
}

}  // namespace kp::server
