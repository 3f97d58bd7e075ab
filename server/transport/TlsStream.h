#pragma once
// The server's side of a TLS connection over one TCP socket, an asynchronous stream for Beast's
// HTTP and WebSocket layers. OpenSSL encrypts through a BIO of our own, so the cipher text lives
// in buffers this stream owns and only while it is in flight:
//  - read: the socket is read into a buffer of the thread, and only what OpenSSL leaves of it
//    (part of a record) is kept with the connection;
//  - write: the records go to pending output, a chain of blocks from a pool that go back as soon
//    as the socket has taken them. A write completes once its bytes are encrypted (write-behind)
//    and the socket send starts at once, or, while the writer has corked (see Cork), when it
//    uncorks: the frames written in between leave in one send. Past kWriteBehindLimit bytes of
//    pending output a write waits until the socket has taken some.
// An idle connection holds OpenSSL's SSL object (SSL_MODE_RELEASE_BUFFERS lets go of its record
// buffers) and, while a read waits, a small buffer that read lands in; nothing else of its own. Beast's own control frames go through the same pending
// output, so everything keeps the order it was written in.
//
// One read and one write may be outstanding at a time (the stream rules of Asio); handshake and
// shutdown are not run alongside either. All of it runs on the socket's executor (its strand).
// expires_after() bounds every operation until changed, as Beast's tcp_stream does: when it
// passes, the socket is closed and what was outstanding ends with beast::error::timeout.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>

namespace kp::server {

class TlsStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  using next_layer_type = boost::asio::ip::tcp::socket;
  using ErrorCode = boost::system::error_code;
  using IoHandler = boost::asio::any_completion_handler<void(ErrorCode, std::size_t)>;
  using DoneHandler = boost::asio::any_completion_handler<void(ErrorCode)>;

  // Pending output past which a write waits for the socket.
  static constexpr std::size_t kWriteBehindLimit = 64 * 1024;

  TlsStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls);
  TlsStream(TlsStream&&) noexcept;
  TlsStream& operator=(TlsStream&&) noexcept;
  // Closes the socket: whatever is still outstanding ends with operation_aborted.
  ~TlsStream();

  executor_type get_executor() noexcept;
  next_layer_type& next_layer() noexcept;

  // While corked, what is written waits in the pending output (up to kWriteBehindLimit) instead
  // of being sent: a writer that knows more frames are coming corks, writes them all, and
  // uncorks, and they leave in one send.
  void Cork() noexcept;
  void Uncork();

  void expires_after(std::chrono::steady_clock::duration timeout);
  void expires_never();

  // Cipher text waiting for the socket, and the bytes of buffers the connection holds now
  // (pending output blocks and kept input; not the small buffer a waiting read lands in), for
  // tests and measurements.
  std::size_t PendingOutput() const noexcept;
  std::size_t BufferedBytes() const noexcept;

  template <class Token>
  auto async_handshake(Token&& token) {
    return boost::asio::async_initiate<Token, void(ErrorCode)>(
        [this](auto handler) { StartHandshake(DoneHandler(std::move(handler))); }, token);
  }

  // Reads into the first non-empty buffer of the sequence.
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(ErrorCode, std::size_t)>(
        [this](auto handler, const MutableBuffers& b) {
          boost::asio::mutable_buffer first;
          for (auto it = boost::asio::buffer_sequence_begin(b);
               it != boost::asio::buffer_sequence_end(b); ++it) {
            if (boost::asio::mutable_buffer(*it).size() > 0) {
              first = *it;
              break;
            }
          }
          StartRead(first, IoHandler(std::move(handler)));
        },
        token, buffers);
  }

  // Takes up to kMaxGather buffers of the sequence (a write may take less than it is given).
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(ErrorCode, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          Gather gathered{};
          std::size_t count = 0;
          for (auto it = boost::asio::buffer_sequence_begin(b);
               it != boost::asio::buffer_sequence_end(b) && count < gathered.size(); ++it) {
            boost::asio::const_buffer one(*it);
            if (one.size() > 0) gathered[count++] = one;
          }
          StartWrite(gathered, count, IoHandler(std::move(handler)));
        },
        token, buffers);
  }

  // Sends close_notify after what is pending, ends the socket's sending side, and waits for the
  // peer to end too (its close_notify or the end of the stream).
  template <class Token>
  auto async_shutdown(Token&& token) {
    return boost::asio::async_initiate<Token, void(ErrorCode)>(
        [this](auto handler) { StartShutdown(DoneHandler(std::move(handler))); }, token);
  }

  class Core;
  // For the io_context's shutdown (TlsStreamRegistry): destroys the handlers the core keeps,
  // without running them.
  static void LetGoOfHandlers(Core& core) noexcept;

 private:
  static constexpr std::size_t kMaxGather = 16;
  using Gather = std::array<boost::asio::const_buffer, kMaxGather>;

  void StartHandshake(DoneHandler handler);
  void StartRead(boost::asio::mutable_buffer buffer, IoHandler handler);
  void StartWrite(const Gather& buffers, std::size_t count, IoHandler handler);
  void StartShutdown(DoneHandler handler);
  void Abandon() noexcept;

  std::shared_ptr<Core> core_;  // shared with its own pending handlers
};

// How Beast's WebSocket stream ends the TLS connection under it once the closing handshake is
// done: close_notify, the socket's end.
void teardown(boost::beast::role_type role, TlsStream& stream, boost::system::error_code& ec);

template <class Token>
void async_teardown(boost::beast::role_type, TlsStream& stream, Token&& token) {
  stream.async_shutdown(std::forward<Token>(token));
}

}  // namespace kp::server
