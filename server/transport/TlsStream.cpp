#include "server/transport/TlsStream.h"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/transport/TlsStreamRegistry.h"

namespace kp::server {

namespace asio = boost::asio;
using ErrorCode = TlsStream::ErrorCode;

namespace {

constexpr std::size_t kRecordPlaintext = 16 * 1024;  // the most one TLS record carries
constexpr std::size_t kBlockBytes = 16 * 1024;
constexpr std::size_t kPooledBlocks = 64;  // kept per thread; more go back to the heap
constexpr std::size_t kLandingBytes = 2048;  // a connection's own read buffer

struct Block {
  std::size_t used = 0;
  char data[kBlockBytes];
};

// Blocks of pending output, kept per thread: a connection takes one when it has something to
// send and gives it back when the socket has taken it, often on another thread.
class BlockPool {
 public:
  static std::unique_ptr<Block> Take() {
    auto& free = Free();
    if (free.empty()) return std::make_unique<Block>();
    auto block = std::move(free.back());
    free.pop_back();
    block->used = 0;
    return block;
  }
  static void Give(std::unique_ptr<Block> block) {
    auto& free = Free();
    if (free.size() < kPooledBlocks) free.push_back(std::move(block));
  }

 private:
  static std::vector<std::unique_ptr<Block>>& Free() {
    thread_local std::vector<std::unique_ptr<Block>> free;
    return free;
  }
};

// What the socket is read into; OpenSSL takes from it at once and what it leaves is copied to
// the connection, so one buffer serves every connection of the thread.
char* ReceiveScratch(std::size_t& size) {
  thread_local std::vector<char> scratch(64 * 1024);
  size = scratch.size();
  return scratch.data();
}

// A frame's header and payload come as separate buffers; joined, they make one record.
char* JoinScratch() {
  thread_local std::vector<char> scratch(kRecordPlaintext);
  return scratch.data();
}

// Cipher text waiting for the socket: blocks appended at the back, sent from the front.
class CipherQueue {
 public:
  std::size_t Size() const { return size_; }
  std::size_t Held() const { return blocks_.size() * kBlockBytes; }

  void Append(const char* data, std::size_t length) {
    size_ += length;
    while (length > 0) {
      if (blocks_.empty() || blocks_.back()->used == kBlockBytes) blocks_.push_back(BlockPool::Take());
      Block& last = *blocks_.back();
      const std::size_t n = std::min(length, kBlockBytes - last.used);
      std::memcpy(last.data + last.used, data, n);
      last.used += n;
      data += n;
      length -= n;
    }
  }

  template <std::size_t N>
  std::size_t Gather(std::array<asio::const_buffer, N>& out) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < blocks_.size() && count < N; ++i) {
      const std::size_t from = i == 0 ? head_ : 0;
      out[count++] = asio::const_buffer(blocks_[i]->data + from, blocks_[i]->used - from);
    }
    return count;
  }

  void Consume(std::size_t n) {
    size_ -= n;
    while (n > 0) {
      Block& front = *blocks_.front();
      const std::size_t left = front.used - head_;
      if (n < left) {
        head_ += n;
        return;
      }
      n -= left;
      head_ = 0;
      BlockPool::Give(std::move(blocks_.front()));
      blocks_.erase(blocks_.begin());
    }
    if (size_ == 0) Release();
  }

  void Release() {
    for (auto& block : blocks_) BlockPool::Give(std::move(block));
    blocks_.clear();
    head_ = 0;
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t head_ = 0;  // sent bytes of the front block
  std::size_t size_ = 0;
};

// Handlers are moved in and out by swap: the move assignment of this Boost's
// any_completion_handler wraps the handler in itself without end.
template <class Handler>
Handler Take(Handler& slot) {
  Handler taken;
  taken.swap(slot);
  return taken;
}

ErrorCode SslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return asio::ssl::error::stream_truncated;
  return ErrorCode(static_cast<int>(code), asio::error::get_ssl_category());
}

}  // namespace

class TlsStream::Core : public std::enable_shared_from_this<Core> {
 public:
  Core(asio::ip::tcp::socket socket, asio::ssl::context& tls)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        registry_(asio::use_service<TlsStreamRegistry>(
            asio::query(socket_.get_executor(), asio::execution::context))) {
    ssl_ = SSL_new(tls.native_handle());
    BIO* bio = BIO_new(Method());
    if (!ssl_ || !bio) {
      BIO_free(bio);
      SSL_free(ssl_);
      throw std::bad_alloc();
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl_, bio, bio);  // one reference for both directions
    SSL_set_accept_state(ssl_);
    // A write never waits for a read here, so the peer may not start a renegotiation.
    SSL_set_options(ssl_, SSL_OP_NO_RENEGOTIATION);
    ErrorCode ignored;
    socket_.non_blocking(true, ignored);
  }
  ~Core() {
    registry_.Remove(this);
    SSL_free(ssl_);
  }

  TlsStreamRegistry& Registry() { return registry_; }

  // The io_context is shutting down: no handler will run again, and these hold their owners.
  void DropHandlers() noexcept {
    [[maybe_unused]] auto handshake = Take(handshake_);
    [[maybe_unused]] auto read = Take(read_);
    [[maybe_unused]] auto write = Take(write_);
    [[maybe_unused]] auto shutdown = Take(shutdown_);
  }

  asio::ip::tcp::socket& Socket() { return socket_; }
  std::size_t PendingBytes() const { return output_.Size(); }
  std::size_t BufferedBytes() const { return output_.Held() + (kept_.empty() ? 0 : kept_.capacity()); }

  // The owner went away: nothing more will be asked, and whatever is outstanding ends.
  void Abandon() {
    if (!flushing_ && !sending_ && output_.Size() > 0) SendWhatFits();
    timer_.cancel();
    ErrorCode ignored;
    socket_.close(ignored);
  }

  void Cork() { corked_ = true; }
  void Uncork() {
    corked_ = false;
    FlushUnlessCorked();
  }

  void ExpiresAfter(std::chrono::steady_clock::duration timeout) {
    timer_.expires_after(timeout);
    const unsigned generation = ++timerGeneration_;
    timer_.async_wait([self = shared_from_this(), generation](ErrorCode ec) {
      if (ec || generation != self->timerGeneration_) return;
      self->timedOut_ = true;
      ErrorCode ignored;
      self->socket_.close(ignored);
    });
  }
  void ExpiresNever() {
    ++timerGeneration_;
    timer_.cancel();
  }

  void StartHandshake(DoneHandler handler) {
    handshake_.swap(handler);
    Drive();
  }

  void StartRead(asio::mutable_buffer buffer, IoHandler handler) {
    if (buffer.size() == 0) return Complete(std::move(handler), ErrorCode(), 0);
    readBuffer_ = buffer;
    read_.swap(handler);
    Drive();
  }

  void StartWrite(const Gather& buffers, std::size_t count, IoHandler handler) {
    if (writeError_ || timedOut_) return Complete(std::move(handler), WriteError(), 0);
    if (count == 0) return Complete(std::move(handler), ErrorCode(), 0);
    writeBuffers_ = buffers;
    writeCount_ = count;
    write_.swap(handler);
    if (output_.Size() >= kWriteBehindLimit) return Flush();  // full: it waits, corked or not
    EncryptWrite();
    FlushUnlessCorked();
  }

  void StartShutdown(DoneHandler handler) {
    if (writeError_ || timedOut_) return Complete(std::move(handler), WriteError());
    shutdown_.swap(handler);
    corked_ = false;
    ERR_clear_error();
    SSL_shutdown(ssl_);  // puts close_notify in the pending output
    shuttingDown_ = true;
    FlushUnlessCorked();
    if (shuttingDown_ && output_.Size() == 0 && !flushing_) AfterShutdownSent();
  }

 private:
  static BIO_METHOD* Method() {
    static BIO_METHOD* method = [] {
      BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tls stream");
      BIO_meth_set_write_ex(m, &BioWrite);
      BIO_meth_set_read_ex(m, &BioRead);
      BIO_meth_set_ctrl(m, &BioCtrl);
      return m;
    }();
    return method;
  }
  static int BioWrite(BIO* bio, const char* data, std::size_t length, std::size_t* written) {
    static_cast<Core*>(BIO_get_data(bio))->output_.Append(data, length);
    *written = length;
    return 1;
  }
  static int BioRead(BIO* bio, char* data, std::size_t length, std::size_t* read) {
    auto* core = static_cast<Core*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::size_t n = std::min(length, core->input_.size());
    *read = n;
    if (n == 0) {
      if (!core->inputEnded_) BIO_set_retry_read(bio);
      return 0;
    }
    std::memcpy(data, core->input_.data(), n);
    core->input_.remove_prefix(n);
    return 1;
  }
  static long BioCtrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
  }

  // Never from inside the initiating call: deferred on the socket's executor, then run on the
  // handler's own (the same strand, for Beast's operations). Deferred, a completion stays on the
  // thread that made it, after the handler running now, instead of waking another thread.
  template <class Handler, class... Args>
  void Complete(Handler handler, Args... args) {
    asio::defer(socket_.get_executor(), [handler = std::move(handler), args...]() mutable {
      auto executor = asio::get_associated_executor(handler);
      asio::dispatch(executor, [handler = std::move(handler), args...]() mutable {
        std::move(handler)(args...);
      });
    });
  }

  ErrorCode Ended(ErrorCode ec) const {
    return timedOut_ ? ErrorCode(boost::beast::error::timeout) : ec;
  }
  ErrorCode WriteError() const { return Ended(writeError_ ? writeError_ : asio::error::operation_aborted); }

  // Runs OpenSSL for what is outstanding, reading the socket while it has data and OpenSSL
  // wants more; then keeps what OpenSSL left of the input and sends what it wrote.
  void Drive() {
    for (;;) {
      wantsInput_ = false;
      Step();
      if (!wantsInput_ || !input_.empty() || waitingInput_ || inputEnded_ || inputError_) break;
      if (!Receive()) break;
    }
    KeepInput();
    FlushUnlessCorked();
  }

  void Step() {
    if (handshake_) StepHandshake();
    if (read_ && !handshake_) StepRead();
    if (shutdown_ && awaitingPeer_) StepPeerEnd();
  }

  // A pending operation that needs input it cannot get ends with the socket's error.
  bool InputGone() {
    if (input_.empty() && (inputEnded_ || inputError_)) return true;
    wantsInput_ = true;
    return false;
  }
  ErrorCode InputError() const {
    return Ended(inputError_ ? inputError_ : ErrorCode(asio::ssl::error::stream_truncated));
  }

  void StepHandshake() {
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) return Complete(Take(handshake_), ErrorCode());
    const int error = SSL_get_error(ssl_, r);
    if (error == SSL_ERROR_WANT_READ && !InputGone()) return;
    Complete(Take(handshake_),
             error == SSL_ERROR_WANT_READ ? InputError() : SslError());
  }

  void StepRead() {
    ERR_clear_error();
    std::size_t n = 0;
    if (SSL_read_ex(ssl_, readBuffer_.data(), readBuffer_.size(), &n) == 1)
      return Complete(Take(read_), ErrorCode(), n);
    const int error = SSL_get_error(ssl_, 0);
    if (error == SSL_ERROR_WANT_READ && !InputGone()) return;
    ErrorCode ec = error == SSL_ERROR_ZERO_RETURN ? ErrorCode(asio::error::eof)
                   : error == SSL_ERROR_WANT_READ ? InputError()
                                                  : SslError();
    Complete(Take(read_), ec, std::size_t{0});
  }

  // After our close_notify: what the peer still sends is dropped until its own close_notify or
  // the end of the stream.
  void StepPeerEnd() {
    for (;;) {
      ERR_clear_error();
      std::size_t n = 0;
      char sink[1024];
      if (SSL_read_ex(ssl_, sink, sizeof sink, &n) == 1) continue;
      const int error = SSL_get_error(ssl_, 0);
      if (error == SSL_ERROR_WANT_READ && !InputGone()) return;
      ERR_clear_error();
      awaitingPeer_ = false;
      return Complete(Take(shutdown_), ErrorCode());
    }
  }

  // Reads what the socket has now into the thread's buffer, but only right after a read that
  // filled its buffer (more is likely there); otherwise, and when the socket has nothing, a
  // read of the socket starts. Asio's read tries the socket first and then waits on the
  // registration the socket already has, where a wait for readiness would re-arm it (a system
  // call each time) and then need a read of its own on top. False when a read is under way or
  // the socket has ended.
  bool Receive() {
    if (!moreLikely_) {
      ReadSocket();
      return false;
    }
    moreLikely_ = false;
    std::size_t size = 0;
    char* scratch = ReceiveScratch(size);
    ErrorCode ec;
    const std::size_t n = socket_.read_some(asio::buffer(scratch, size), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      ReadSocket();
      return false;
    }
    Received(ec, scratch, n, size);
    return true;
  }

  void Received(ErrorCode ec, const char* data, std::size_t n, std::size_t capacity) {
    if (ec == asio::error::eof) {
      inputEnded_ = true;
    } else if (ec) {
      inputError_ = Ended(ec);
    } else {
      input_ = std::string_view(data, n);
      moreLikely_ = n == capacity;
    }
  }

  // The socket is read into a small buffer of the connection's own: the read may complete on
  // any thread of the pool, so the thread's buffer cannot be lent to it. A client's messages
  // are small; a longer flight fills it and the rest is read into the thread's buffer.
  void ReadSocket() {
    waitingInput_ = true;
    if (!landing_) landing_ = std::make_unique<char[]>(kLandingBytes);
    socket_.async_read_some(
        asio::buffer(landing_.get(), kLandingBytes),
        [self = shared_from_this()](ErrorCode ec, std::size_t n) {
          self->waitingInput_ = false;
          self->Received(ec, self->landing_.get(), n, kLandingBytes);
          self->Drive();
        });
  }

  // What OpenSSL left of the thread's buffer moves to the connection; kept input drained goes.
  void KeepInput() {
    if (input_.empty()) {
      kept_.clear();
      kept_.shrink_to_fit();
      return;
    }
    if (input_.data() >= kept_.data() && input_.data() < kept_.data() + kept_.size()) return;
    kept_.assign(input_.data(), input_.size());
    input_ = kept_;
  }

  void EncryptWrite() {
    std::size_t written = 0;
    std::size_t index = 0, offset = 0;
    while (index < writeCount_ && output_.Size() < kWriteBehindLimit) {
      const char* plain = nullptr;
      std::size_t length = 0;
      const auto& current = writeBuffers_[index];
      if (writeCount_ - index == 1 || current.size() - offset >= kRecordPlaintext) {
        plain = static_cast<const char*>(current.data()) + offset;
        length = std::min(current.size() - offset, kRecordPlaintext);
        offset += length;
        if (offset == current.size()) ++index, offset = 0;
      } else {
        char* joined = JoinScratch();
        while (index < writeCount_ && length < kRecordPlaintext) {
          const auto& b = writeBuffers_[index];
          const std::size_t n = std::min(b.size() - offset, kRecordPlaintext - length);
          std::memcpy(joined + length, static_cast<const char*>(b.data()) + offset, n);
          length += n;
          offset += n;
          if (offset == b.size()) ++index, offset = 0;
        }
        plain = joined;
      }
      ERR_clear_error();
      std::size_t n = 0;
      if (SSL_write_ex(ssl_, plain, length, &n) != 1) {
        writeError_ = SslError();
        return Complete(Take(write_), writeError_, written);
      }
      written += n;
    }
    Complete(Take(write_), ErrorCode(), written);
  }

  // The send starts at once, unless the writer has corked: then at Uncork.
  void FlushUnlessCorked() {
    if (!corked_) Flush();
  }

  // Sends at once what the socket takes (no handler of its own in the way: a push leaves in
  // the call that wrote it); only when the socket's buffer is full does it wait to be writable.
  void Flush() {
    if (flushing_ || sending_) return;
    sending_ = true;
    while (output_.Size() > 0 && !writeError_) {
      std::array<asio::const_buffer, 64> buffers;
      const std::size_t count = output_.Gather(buffers);
      ErrorCode ec;
      const std::size_t n = socket_.write_some(std::span(buffers.data(), count), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        WaitUntilWritable();
        break;
      }
      if (ec) {
        FailWrites(Ended(ec));
        break;
      }
      output_.Consume(n);
      if (write_ && output_.Size() < kWriteBehindLimit) EncryptWrite();  // a waiting write goes on
      if (corked_ && output_.Size() < kWriteBehindLimit) break;
    }
    sending_ = false;
    if (output_.Size() == 0 && shuttingDown_ && shutdown_ && !awaitingPeer_) AfterShutdownSent();
  }

  void WaitUntilWritable() {
    flushing_ = true;
    socket_.async_wait(asio::socket_base::wait_write, [self = shared_from_this()](ErrorCode ec) {
      self->flushing_ = false;
      if (ec) return self->FailWrites(self->Ended(ec));
      self->Flush();
    });
  }

  void FailWrites(ErrorCode ec) {
    writeError_ = ec;
    output_.Release();
    if (write_) Complete(Take(write_), writeError_, std::size_t{0});
    if (shutdown_ && !awaitingPeer_) Complete(Take(shutdown_), writeError_);
  }

  void AfterShutdownSent() {
    shuttingDown_ = false;
    ErrorCode ignored;
    socket_.shutdown(asio::socket_base::shutdown_send, ignored);
    awaitingPeer_ = true;
    Drive();
  }

  // One try at sending what is pending, for a stream whose owner is going away.
  void SendWhatFits() {
    std::array<asio::const_buffer, 64> buffers;
    const std::size_t count = output_.Gather(buffers);
    ErrorCode ignored;
    socket_.write_some(std::span(buffers.data(), count), ignored);
    output_.Release();
  }

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  TlsStreamRegistry& registry_;
  SSL* ssl_ = nullptr;

  DoneHandler handshake_;
  IoHandler read_;
  asio::mutable_buffer readBuffer_;
  IoHandler write_;
  Gather writeBuffers_{};
  std::size_t writeCount_ = 0;
  DoneHandler shutdown_;

  std::string_view input_;  // cipher text OpenSSL has not taken yet
  std::string kept_;        // where input_ lives between two reads of the socket
  std::unique_ptr<char[]> landing_;  // what an outstanding read of the socket fills
  CipherQueue output_;
  ErrorCode inputError_;
  ErrorCode writeError_;
  unsigned timerGeneration_ = 0;
  bool inputEnded_ = false;
  bool waitingInput_ = false;
  bool moreLikely_ = false;  // the last read filled its buffer
  bool wantsInput_ = false;
  bool flushing_ = false;  // waiting for the socket to take more
  bool sending_ = false;   // inside Flush
  bool corked_ = false;
  bool shuttingDown_ = false;  // close_notify is on its way out
  bool awaitingPeer_ = false;  // sent; the peer's end is awaited
  bool timedOut_ = false;
};

TlsStream::TlsStream(asio::ip::tcp::socket socket, asio::ssl::context& tls)
    : core_(std::make_shared<Core>(std::move(socket), tls)) {
  core_->Registry().Add(core_);
}

void TlsStream::LetGoOfHandlers(Core& core) noexcept { core.DropHandlers(); }

TlsStream::TlsStream(TlsStream&&) noexcept = default;

// The last owner may let go on any thread (a table's), while the stream's own handlers still
// run on its strand: the core is let go of there.
void TlsStream::Abandon() noexcept {
  if (!core_) return;
  auto executor = core_->Socket().get_executor();
  try {
    asio::dispatch(executor, [core = std::move(core_)] { core->Abandon(); });
  } catch (const std::exception&) {
    // Out of memory: the core closes its socket when its last handler lets go of it.
  }
}

TlsStream& TlsStream::operator=(TlsStream&& other) noexcept {
  Abandon();
  core_ = std::move(other.core_);
  return *this;
}

TlsStream::~TlsStream() { Abandon(); }

TlsStream::executor_type TlsStream::get_executor() noexcept {
  return core_->Socket().get_executor();
}
TlsStream::next_layer_type& TlsStream::next_layer() noexcept { return core_->Socket(); }

void TlsStream::Cork() noexcept { core_->Cork(); }
void TlsStream::Uncork() { core_->Uncork(); }

void TlsStream::expires_after(std::chrono::steady_clock::duration timeout) {
  core_->ExpiresAfter(timeout);
}
void TlsStream::expires_never() { core_->ExpiresNever(); }

std::size_t TlsStream::PendingOutput() const noexcept { return core_->PendingBytes(); }
std::size_t TlsStream::BufferedBytes() const noexcept { return core_->BufferedBytes(); }

void TlsStream::StartHandshake(DoneHandler handler) { core_->StartHandshake(std::move(handler)); }
void TlsStream::StartRead(asio::mutable_buffer buffer, IoHandler handler) {
  core_->StartRead(buffer, std::move(handler));
}
void TlsStream::StartWrite(const Gather& buffers, std::size_t count, IoHandler handler) {
  core_->StartWrite(buffers, count, std::move(handler));
}
void TlsStream::StartShutdown(DoneHandler handler) { core_->StartShutdown(std::move(handler)); }

void teardown(boost::beast::role_type, TlsStream& stream, boost::system::error_code& ec) {
  ec = {};
  stream.next_layer().close(ec);
}

}  // namespace kp::server
