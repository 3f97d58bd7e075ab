#pragma once
// A bare WebSocket client for the table socket tests: it speaks raw Engine.IO frames, so a test
// can send what a real client never would. Every wait has a deadline; a frame that does not come
// in time is reported as std::nullopt, a closed connection as the text "<closed>".

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace kp::server::test {

class WsClient {
 public:
  static constexpr std::string_view kClosed = "<closed>";

  // `cookie` goes out as the upgrade's Cookie header when not empty.
  WsClient(unsigned short port, const std::string& caFile,
           std::string target = "/socket.io/?EIO=4&transport=websocket", std::string cookie = {})
      : tls_(boost::asio::ssl::context::tls_client), ws_(io_, Tls(caFile)) {
    namespace beast = boost::beast;
    auto& tcp = beast::get_lowest_layer(ws_);
    tcp.expires_after(std::chrono::seconds(10));
    tcp.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), "localhost");
    ws_.next_layer().handshake(boost::asio::ssl::stream_base::client);
    tcp.expires_never();
    if (!cookie.empty()) {
      ws_.set_option(boost::beast::websocket::stream_base::decorator(
          [cookie](boost::beast::websocket::request_type& request) {
            request.set(boost::beast::http::field::cookie, cookie);
          }));
    }
    ws_.handshake("localhost", target);
    ws_.text(true);
  }

  void Send(const std::string& frame) { ws_.write(boost::asio::buffer(frame)); }

  // Cuts the connection without a closing handshake, as a phone that loses its network does.
  void Drop() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  // The next frame, or kClosed, or nothing when `deadline` passes first.
  std::optional<std::string> Read(std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    std::optional<std::string> frame;
    boost::beast::flat_buffer buffer;
    bool done = false;
    ws_.async_read(buffer, [&](boost::beast::error_code ec, std::size_t) {
      done = true;
      frame = ec ? std::string(kClosed) : boost::beast::buffers_to_string(buffer.data());
    });
    io_.restart();
    io_.run_for(deadline);
    if (!done) {
      boost::beast::get_lowest_layer(ws_).cancel();
      io_.restart();
      io_.run_for(std::chrono::seconds(1));
      return std::nullopt;
    }
    return frame;
  }

  // Reads until a frame that starts with `prefix` (answering pings), or kClosed, or nothing.
  std::optional<std::string> ReadUntil(std::string_view prefix,
                                       std::chrono::milliseconds deadline = std::chrono::seconds(5),
                                       bool answerPings = true) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (int frames = 0; frames < 1000; ++frames) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto frame = Read(left);
      if (!frame || *frame == kClosed || frame->starts_with(prefix)) return frame;
      if (answerPings && *frame == "2") Send("3");
    }
    return std::nullopt;
  }

 private:
  boost::asio::ssl::context& Tls(const std::string& caFile) {
    tls_.load_verify_file(caFile);
    tls_.set_verify_mode(boost::asio::ssl::verify_peer);
    return tls_;
  }

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_;
  boost::beast::websocket::stream<boost::asio::ssl::stream<boost::beast::tcp_stream>> ws_;
};

}  // namespace kp::server::test
