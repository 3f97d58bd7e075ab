#include "platform/socketio/SocketIoClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <simdjson.h>
#include <spdlog/spdlog.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/socketio/Backoff.h"
#include "platform/socketio/SocketIoPacket.h"
#include "platform/socketio/WssAddress.h"

namespace kp {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;

// The open packet's times, held where a deadline made of them can neither overflow nor vanish.
std::chrono::milliseconds SaneTime(std::int64_t ms) {
  return std::clamp(std::chrono::milliseconds(ms), SocketIoClient::kShortestPingTime,
                    SocketIoClient::kLongestPingTime);
}

using tcp = asio::ip::tcp;
// The io_context's own executor type instead of the type-erased default: every read completion
// copies executors several times, and erasing them costs more than the rest of the read.
using Executor = asio::io_context::executor_type;
using TcpStream = beast::basic_stream<tcp, Executor, beast::unlimited_rate_policy>;

// The TLS stream with reads of bytes already deciphered served at once: the TLS stream always
// completes a read through the io_context's queue (and so a reactor poll), even when the record
// at hand still holds the bytes asked for, as it does for the few messages of one record.
template <class Next>
class PendingFirst {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit PendingFirst(Args&&... args) : next(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next.get_executor(); }
  Next& next_layer() noexcept { return next; }
  const Next& next_layer() const noexcept { return next; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& buffers) {
          // Bytes of a record already deciphered: reading them neither waits nor writes.
          if (SSL_pending(next.native_handle()) > 0 && asio::buffer_size(buffers) > 0) {
            beast::error_code ec;
            const std::size_t bytes = next.read_some(buffers, ec);
            const auto executor = asio::get_associated_executor(handler, next.get_executor());
            asio::post(executor, beast::bind_front_handler(std::move(handler), ec, bytes));
          } else {
            next.async_read_some(buffers, std::move(handler));
          }
        },
        token, buffers);
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return next.async_write_some(buffers, std::forward<Token>(token));
  }

 private:
  Next next;
};

// Closing the WebSocket closes the TLS stream beneath it as before.
template <class Next>
void teardown(beast::role_type role, PendingFirst<Next>& stream, beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}
template <class Next, class Handler>
void async_teardown(beast::role_type role, PendingFirst<Next>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

using Stream = websocket::stream<PendingFirst<beast::ssl_stream<TcpStream>>>;
using Resolver = asio::ip::basic_resolver<tcp, Executor>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock,
                                         asio::wait_traits<std::chrono::steady_clock>, Executor>;

constexpr std::size_t kReadMessageMax = 64 * 1024 * 1024;
constexpr std::chrono::seconds kCloseGrace{1};

// Runs the completions that a read hands back at once (the next message already buffered)
// right after the handler that started the read, instead of through the io_context's queue:
// every trip through that queue makes the reactor poll the sockets first (an epoll_wait
// system call), which costs more than reading a small message. A chain lasts while its first
// handler and those it queued run; the messages of one buffer fill at most, so other work of
// the io_context still gets its turn. Network thread only.
class ReadChain {
 public:
  ReadChain() : outer(active) {
    if (!outer) active = this;
  }
  ~ReadChain() {
    if (outer) return;
    while (!queued.empty()) {
      auto next = std::move(queued.front());
      queued.pop_front();
      next->Run();
    }
    active = nullptr;
  }
  ReadChain(const ReadChain&) = delete;
  ReadChain& operator=(const ReadChain&) = delete;

  // Queues `f` behind the running handler when a chain runs on this thread; otherwise `f` goes
  // through `io` and starts a chain of its own.
  template <class F>
  static void Post(asio::io_context& io, F&& f) {
    if (active) {
      active->queued.push_back(std::make_unique<Task<std::decay_t<F>>>(std::forward<F>(f)));
    } else {
      asio::post(io, [f = std::forward<F>(f)]() mutable {
        ReadChain chain;
        std::move(f)();
      });
    }
  }
  // The same, except that outside a chain `f` runs at once, in a chain of its own: what the
  // io_context hands on after a completed operation is already on the network thread.
  template <class F>
  static void Dispatch(F&& f) {
    if (active) {
      active->queued.push_back(std::make_unique<Task<std::decay_t<F>>>(std::forward<F>(f)));
    } else {
      ReadChain chain;
      std::forward<F>(f)();
    }
  }

 private:
  struct Queued {
    virtual ~Queued() = default;
    virtual void Run() = 0;
  };
  template <class F>
  struct Task : Queued {
    explicit Task(F f) : f(std::move(f)) {}
    void Run() override { std::move(f)(); }
    F f;
  };

  static thread_local ReadChain* active;
  ReadChain* const outer;
  std::deque<std::unique_ptr<Queued>> queued;
};
thread_local ReadChain* ReadChain::active = nullptr;

// The executor of read completions: a completion handed back at once runs in the chain.
class ReadChainExecutor {
 public:
  explicit ReadChainExecutor(asio::io_context& io) : io(&io) {}
  asio::io_context& context() const noexcept { return *io; }
  void on_work_started() const noexcept { io->get_executor().on_work_started(); }
  void on_work_finished() const noexcept { io->get_executor().on_work_finished(); }
  template <class F, class A>
  void dispatch(F&& f, const A&) const {
    ReadChain::Dispatch(std::forward<F>(f));
  }
  template <class F, class A>
  void post(F&& f, const A&) const {
    ReadChain::Post(*io, std::forward<F>(f));
  }
  template <class F, class A>
  void defer(F&& f, const A&) const {
    ReadChain::Post(*io, std::forward<F>(f));
  }
  [[maybe_unused]] friend bool operator==(const ReadChainExecutor& a,
                                         const ReadChainExecutor& b) noexcept {
    return a.io == b.io;
  }
  [[maybe_unused]] friend bool operator!=(const ReadChainExecutor& a,
                                         const ReadChainExecutor& b) noexcept {
    return a.io != b.io;
  }

 private:
  asio::io_context* io;
};

// What crosses from the network thread to the main thread. `generation` names the Connect() the
// item belongs to, so nothing of an earlier connection reaches the handlers after a new one.
struct Item {
  std::uint64_t generation = 0;
  bool isState = false;
  bool connected = false;
  std::string event;
  std::string argument;
};

Item StateItem(bool connected) {
  Item item;
  item.isState = true;
  item.connected = connected;
  return item;
}

Item EventItem(std::string event, std::string argument) {
  Item item;
  item.event = std::move(event);
  item.argument = std::move(argument);
  return item;
}

class Inbox {
 public:
  explicit Inbox(std::size_t limit) : limit(std::max<std::size_t>(limit, 1)) {}

  // Queues `item` whatever the count; false once the events queued have reached the limit.
  bool Push(Item item) {
    std::lock_guard lock(mutex);
    if (!item.isState) ++events;
    items.push_back(std::move(item));
    filled.store(true, std::memory_order_release);
    return events < limit;
  }
  // Keeps `resume` for the next TakeAll while the inbox is full; false (and `resume` unused)
  // when TakeAll has made room since the Push that filled it.
  bool WaitForRoom(std::function<void()> resume) {
    std::lock_guard lock(mutex);
    if (events < limit) return false;
    waiting.push_back(std::move(resume));
    return true;
  }
  // An empty inbox is seen without taking the lock, so a frame with nothing new costs nothing.
  void TakeAll(std::vector<Item>& out) {
    if (!filled.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> resumes;
    {
      std::lock_guard lock(mutex);
      out.swap(items);
      events = 0;
      resumes.swap(waiting);
      filled.store(false, std::memory_order_relaxed);
    }
    for (auto& resume : resumes) resume();
  }
  std::size_t Events() const {
    std::lock_guard lock(mutex);
    return events;
  }
  bool Waiting() const {
    std::lock_guard lock(mutex);
    return !waiting.empty();
  }
  // A waiting reader keeps its session, whose sockets must go before their io_context does.
  void DropWaiting() {
    std::vector<std::function<void()>> resumes;
    std::lock_guard lock(mutex);
    resumes.swap(waiting);
  }

 private:
  const std::size_t limit;
  mutable std::mutex mutex;
  std::vector<Item> items;
  std::size_t events = 0;
  std::vector<std::function<void()>> waiting;  // readers stopped on a full inbox
  std::atomic<bool> filled{false};
};

class Session;

// One wanted connection, from Connect() to Close(): it owns the attempts (one Session each) and
// the backoff between them. Network thread only.
class Link : public std::enable_shared_from_this<Link> {
 public:
  Link(asio::io_context& io, ssl::context& tls, WssAddress address, const SocketIoSettings& settings,
       Inbox& inbox, std::uint64_t generation)
      : io(io), tls(tls), address(std::move(address)), settings(settings), inbox(inbox),
        generation(generation), reconnectTimer(io.get_executor()),
        backoff(settings.reconnectDelay, settings.reconnectDelayMax, settings.randomization),
        random(std::random_device{}()) {}

  void Start();
  void Stop(bool graceful);
  void Send(std::string frame);
  void OnReady(Session& session);
  void OnEnded(Session& session, bool wasReady);
  void OnCertificateFailed(const std::string& reason);
  // False once the inbox is full: the reader waits for room before reading more.
  bool Push(Item item) {
    item.generation = generation;
    return inbox.Push(std::move(item));
  }
  bool WaitForRoom(std::function<void()> resume) { return inbox.WaitForRoom(std::move(resume)); }

  asio::io_context& io;
  ssl::context& tls;
  const WssAddress address;
  const SocketIoSettings settings;

 private:
  void ScheduleReconnect();

  Inbox& inbox;
  const std::uint64_t generation;
  Timer reconnectTimer;
  Backoff backoff;
  std::mt19937 random;
  std::uint32_t failedAttempts = 0;
  bool wanted = true;
  std::shared_ptr<Session> current;
};

// One attempt: resolve, TCP, TLS, WebSocket, Engine.IO open, Socket.IO connect, then frames until
// the connection ends. Each protocol step is one function; the first failure ends the attempt.
class Session : public std::enable_shared_from_this<Session> {
 public:
  explicit Session(const std::shared_ptr<Link>& link)
      : link(link), ioContext(link->io), address(link->address), settings(link->settings),
        resolver(link->io.get_executor()),
        ws(link->io.get_executor(), link->tls), watchdog(link->io.get_executor()) {}

  void Run();
  void Write(std::string frame);
  void Shutdown();
  void Abort();
  bool IsReady() const { return ready; }

 private:
  void OnResolve(beast::error_code ec, Resolver::results_type results);
  void OnConnect(beast::error_code ec, tcp::endpoint endpoint);
  void OnTlsHandshake(beast::error_code ec);
  void OnWebSocketHandshake(beast::error_code ec);
  void ReadNext();
  void ReadWhenThereIsRoom();
  void OnRead(beast::error_code ec, std::size_t bytes);
  void ReadFailed(beast::error_code ec);
  void Handle(SocketIoPacket& packet);
  void WriteNext();
  void OnWrite(beast::error_code ec, std::size_t bytes);
  void CloseWebSocket();
  void Arm(std::chrono::milliseconds timeout, const char* what);
  void Fail(beast::error_code ec, const char* step);
  // The reason when a TLS handshake failed on the server's certificate.
  std::optional<std::string> CertificateFailure(const beast::error_code& ec);
  void End();

  std::weak_ptr<Link> link;
  asio::io_context& ioContext;
  const WssAddress address;
  const SocketIoSettings settings;
  Resolver resolver;
  Stream ws;
  beast::flat_buffer buffer;
  Timer watchdog;
  std::deque<std::string> outbox;
  std::int64_t maxPayload = 1000000;
  std::chrono::milliseconds pingDeadline{0};
  bool upgraded = false;
  bool inboxFull = false;  // the last event read filled the inbox
  bool ready = false;
  bool writing = false;
  bool closing = false;
  bool ended = false;
};

void Link::Start() {
  if (!wanted) return;
  current = std::make_shared<Session>(shared_from_this());
  current->Run();
}

void Link::Stop(bool graceful) {
  wanted = false;
  reconnectTimer.cancel();
  if (!current) return;
  if (graceful) {
    current->Shutdown();
  } else {
    current->Abort();
  }
}

void Link::Send(std::string frame) {
  if (!wanted) return;
  if (current && current->IsReady()) {
    current->Write(std::move(frame));
  } else {
    // Held for the next session it would reach a server that does not know the player yet (his
    // "play" comes again on reconnect) and would be refused there: a move made while the
    // connection is down is not delivered.
    spdlog::info("socket.io: the connection is down, an emit of {} bytes is dropped", frame.size());
  }
}

void Link::OnReady(Session&) {
  failedAttempts = 0;
  Push(StateItem(true));
}

void Link::OnEnded(Session& session, bool wasReady) {
  if (current.get() != &session) return;
  const auto keep = std::move(current);
  if (wasReady) Push(StateItem(false));
  if (wanted) ScheduleReconnect();
}

// Trying again would fail the same way for ever; the player has to be told instead.
void Link::OnCertificateFailed(const std::string& reason) {
  if (!wanted) return;
  wanted = false;
  std::string quoted = "\"";
  for (char c : reason) {
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) quoted += c;
  }
  Push(EventItem(SocketIoClient::kCertificateError, quoted + "\""));
}

void Link::ScheduleReconnect() {
  const auto delay =
      backoff.Delay(failedAttempts++, std::uniform_real_distribution<double>(0, 1)(random));
  spdlog::debug("socket.io: reconnecting to {} in {} ms", address.HostHeader(), delay.count());
  reconnectTimer.expires_after(delay);
  reconnectTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->Start();
  });
}

void Session::Run() {
  Arm(settings.connectTimeout, "opening the connection");
  resolver.async_resolve(address.host, address.port,
                         [self = shared_from_this()](auto ec, auto results) {
                           self->OnResolve(ec, std::move(results));
                         });
}

void Session::OnResolve(beast::error_code ec, Resolver::results_type results) {
  if (ec) return Fail(ec, "resolve");
  beast::get_lowest_layer(ws).expires_after(settings.connectTimeout);
  beast::get_lowest_layer(ws).async_connect(
      results, [self = shared_from_this()](auto ec, auto endpoint) { self->OnConnect(ec, endpoint); });
}

void Session::OnConnect(beast::error_code ec, tcp::endpoint) {
  if (ec) return Fail(ec, "connect");
  beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
  auto& tlsStream = ws.next_layer().next_layer();
  if (!SSL_set_tlsext_host_name(tlsStream.native_handle(), address.host.c_str())) {
    return Fail({static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()}, "tls name");
  }
  tlsStream.set_verify_mode(ssl::verify_peer);
  tlsStream.set_verify_callback(ssl::host_name_verification(address.host));
  tlsStream.async_handshake(ssl::stream_base::client, [self = shared_from_this()](auto ec) {
    self->OnTlsHandshake(ec);
  });
}

void Session::OnTlsHandshake(beast::error_code ec) {
  if (ec) {
    if (auto reason = CertificateFailure(ec)) {
      spdlog::error("socket.io: the certificate of {} failed verification: {}; not retrying",
                    address.HostHeader(), *reason);
      if (auto owner = link.lock()) owner->OnCertificateFailed(*reason);
    }
    return Fail(ec, "tls handshake");
  }
  beast::get_lowest_layer(ws).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = settings.connectTimeout;
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  ws.read_message_max(kReadMessageMax);
  ws.auto_fragment(false);
  if (!settings.cookie.empty()) {
    ws.set_option(websocket::stream_base::decorator(
        [cookie = settings.cookie](websocket::request_type& request) {
          request.set(beast::http::field::cookie, cookie);
        }));
  }
  ws.async_handshake(address.HostHeader(), address.target, [self = shared_from_this()](auto ec) {
    self->OnWebSocketHandshake(ec);
  });
}

void Session::OnWebSocketHandshake(beast::error_code ec) {
  if (ec) return Fail(ec, "websocket handshake");
  upgraded = true;
  ws.text(true);
  ReadNext();
  if (closing) CloseWebSocket();
}

void Session::ReadNext() {
  ws.async_read(buffer, asio::bind_executor(ReadChainExecutor(ioContext),
                                            [self = shared_from_this()](auto ec, auto bytes) {
                                              ReadChain chain;
                                              self->OnRead(ec, bytes);
                                            }));
}

void Session::OnRead(beast::error_code ec, std::size_t) {
  if (ec) return ReadFailed(ec);
  if (!ws.got_text()) {
    spdlog::warn("socket.io: dropped a binary frame of {} bytes", buffer.size());
  } else {
    const std::string_view frame(static_cast<const char*>(buffer.data().data()), buffer.size());
    if (auto packet = SocketIoPacket::Decode(frame)) {
      Handle(*packet);
    } else {
      spdlog::warn("socket.io: dropped a malformed frame: {:.200}", frame);
    }
  }
  buffer.consume(buffer.size());
  if (ended) return;
  if (inboxFull) return ReadWhenThereIsRoom();
  ReadNext();
}

// The main thread lags: reading stops here until its next Pump(). Pings wait in the kernel's
// buffers meanwhile; a frame that stalls past the ping deadline loses the connection, which
// comes back by itself.
void Session::ReadWhenThereIsRoom() {
  inboxFull = false;
  auto owner = link.lock();
  if (!owner) return;
  const bool waits = owner->WaitForRoom([self = shared_from_this()] {
    asio::post(self->ioContext, [self] {
      if (!self->ended) self->ReadNext();
    });
  });
  if (!waits) ReadNext();
}

// After a close handshake the WebSocket layer reports the error of its TLS teardown in place of
// the close the server sent, so the close code is what says why the session ended.
void Session::ReadFailed(beast::error_code ec) {
  const auto& reason = ws.reason();
  if (ended || closing || reason.code == websocket::close_code::none) return Fail(ec, "read");
  spdlog::info("socket.io: {} closed the session: {} {}", address.HostHeader(), reason.code,
               std::string(reason.reason.data(), reason.reason.size()));
  End();
}

void Session::Handle(SocketIoPacket& packet) {
  using Kind = SocketIoPacket::Kind;
  switch (packet.kind) {
    case Kind::Open:
      maxPayload = packet.handshake.maxPayload;
      pingDeadline = SocketIoClient::PingDeadline(packet.handshake);
      Arm(pingDeadline, "ping");
      Write(SocketIoPacket::Connect().Encode());
      return;
    case Kind::Ping:
      if (pingDeadline.count() > 0) Arm(pingDeadline, "ping");
      Write(SocketIoPacket::Pong(std::move(packet.data)).Encode());
      return;
    case Kind::Connect:
      if (packet.nsp != "/" || ready) return;
      ready = true;
      if (auto owner = link.lock()) owner->OnReady(*this);
      return;
    case Kind::Event:
      if (packet.nsp != "/" || !ready) return;
      if (auto owner = link.lock()) {
        inboxFull = !owner->Push(EventItem(
            std::move(packet.name), packet.args.empty() ? std::string() : std::move(packet.args[0])));
      }
      return;
    case Kind::ConnectError:
      spdlog::warn("socket.io: the server refused the connection: {}", packet.data);
      return End();
    case Kind::Disconnect:
      if (packet.nsp != "/") return;
      spdlog::info("socket.io: the server ended the session");
      return End();
    case Kind::Close:
      return End();
    case Kind::Pong:
    case Kind::Noop:
    case Kind::Ack:
      return;
  }
}

void Session::Write(std::string frame) {
  if (ended || (closing && frame != "41")) return;
  if (static_cast<std::int64_t>(frame.size()) > maxPayload) {
    // The server would close the connection for it: refuse it here and keep the connection.
    spdlog::error("socket.io: dropped an emit of {} bytes, over the server's limit of {}",
                  frame.size(), maxPayload);
    return;
  }
  outbox.push_back(std::move(frame));
  if (!writing && upgraded) WriteNext();
}

void Session::WriteNext() {
  if (outbox.empty()) {
    if (closing) CloseWebSocket();
    return;
  }
  writing = true;
  ws.async_write(asio::buffer(outbox.front()),
                 [self = shared_from_this()](auto ec, auto bytes) { self->OnWrite(ec, bytes); });
}

void Session::OnWrite(beast::error_code ec, std::size_t) {
  writing = false;
  if (ec) return Fail(ec, "write");
  outbox.pop_front();
  WriteNext();
}

void Session::Shutdown() {
  if (ended || closing) return;
  closing = true;
  Arm(std::chrono::duration_cast<std::chrono::milliseconds>(kCloseGrace), "closing");
  if (!upgraded) return Abort();
  if (ready) outbox.push_back(SocketIoPacket::Disconnect().Encode());
  if (!writing) WriteNext();
}

void Session::CloseWebSocket() {
  if (writing || ended) return;
  writing = true;  // the close frame is the last write
  ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
    self->End();
  });
}

void Session::Abort() {
  beast::error_code ignored;
  resolver.cancel();
  beast::get_lowest_layer(ws).socket().close(ignored);
  End();
}

void Session::Arm(std::chrono::milliseconds timeout, const char* what) {
  watchdog.expires_after(timeout);
  watchdog.async_wait([self = shared_from_this(), what, timeout](beast::error_code ec) {
    if (ec || self->ended) return;
    spdlog::info("socket.io: {} gave no sign within {} ms; dropping the connection", what,
                 timeout.count());
    self->Abort();
  });
}

std::optional<std::string> Session::CertificateFailure(const beast::error_code& ec) {
  const long verify = SSL_get_verify_result(ws.next_layer().next_layer().native_handle());
  if (verify != X509_V_OK) return std::string(X509_verify_cert_error_string(verify));
  // The host name check rejects in the callback, which leaves the chain's result as it was.
  if (ec.category() == asio::error::get_ssl_category() &&
      ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED)
    return std::string("the certificate does not name ") + address.host;
  return std::nullopt;
}

void Session::Fail(beast::error_code ec, const char* step) {
  if (ended) return;
  if (closing) return End();
  spdlog::info("socket.io: {} to {} failed: {}", step, address.HostHeader(), ec.message());
  End();
}

void Session::End() {
  if (ended) return;
  ended = true;
  watchdog.cancel();
  beast::error_code ignored;
  resolver.cancel();
  beast::get_lowest_layer(ws).socket().close(ignored);
  if (auto owner = link.lock()) owner->OnEnded(*this, ready);
}

bool IsValidJson(const std::string& text) {
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element ignored;
  return parser.parse(text).get(ignored) == simdjson::SUCCESS;
}

}  // namespace

struct SocketIoClient::Impl {
  explicit Impl(SocketIoSettings settings)
      : settings(std::move(settings)), inbox(this->settings.inboxEvents) {
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                    ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    tls.set_default_verify_paths();
    if (!this->settings.caFile.empty()) {
      beast::error_code ec;
      tls.load_verify_file(this->settings.caFile, ec);
      if (ec) {
        throw std::runtime_error("the CA file " + this->settings.caFile +
                                 " cannot be used: " + ec.message());
      }
    }
    tls.set_verify_mode(ssl::verify_peer);
  }

  void StartThread() {
    if (thread.joinable()) return;
    thread = std::thread([this] { io.run(); });
  }

  void StopLink(bool graceful) {
    if (!link) return;
    asio::post(io, [owner = std::move(link), graceful] { owner->Stop(graceful); });
    link.reset();
    ++generation;
    mustReportDown = true;
  }

  void Send(std::string frame) {
    if (!link) {
      spdlog::debug("socket.io: emit while no connection is wanted, dropped");
      return;
    }
    asio::post(io, [owner = link, frame = std::move(frame)]() mutable {
      owner->Send(std::move(frame));
    });
  }

  SocketIoSettings settings;
  Inbox inbox;
  ssl::context tls{ssl::context::tls_client};
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread thread;
  std::shared_ptr<Link> link;  // the main thread's handle; its insides are the network thread's
  std::uint64_t generation = 0;
  bool mustReportDown = false;
  std::vector<Item> draining;
};

SocketIoClient::SocketIoClient(SocketIoSettings settings)
    : impl(std::make_unique<Impl>(std::move(settings))) {}

SocketIoClient::~SocketIoClient() {
  impl->StopLink(false);
  impl->work.reset();
  // Connections still closing gracefully are cut: the sockets close with the io_context.
  impl->io.stop();
  if (impl->thread.joinable()) impl->thread.join();
  impl->inbox.DropWaiting();
}

void SocketIoClient::Connect(const std::string& url) {
  auto address = WssAddress::Parse(url);
  if (!address) throw std::invalid_argument("not a wss:// address: " + url);
  impl->StopLink(true);
  impl->StartThread();
  ++impl->generation;
  impl->link = std::make_shared<Link>(impl->io, impl->tls, std::move(*address), impl->settings,
                                      impl->inbox, impl->generation);
  asio::post(impl->io, [owner = impl->link] { owner->Start(); });
}

std::chrono::milliseconds SocketIoClient::PingDeadline(const EngineIoHandshake& handshake) {
  return SaneTime(handshake.pingInterval) + SaneTime(handshake.pingTimeout);
}

void SocketIoClient::Close() { impl->StopLink(true); }

void SocketIoClient::Emit(const std::string& event) { impl->Send(EncodeEvent(event)); }

void SocketIoClient::Emit(const std::string& event, const std::string& jsonObject) {
  if (!IsValidJson(jsonObject)) {
    throw std::invalid_argument("emit of \"" + event + "\" with a payload that is not JSON");
  }
  impl->Send(EncodeEvent(event, jsonObject));
}

void SocketIoClient::Pump() {
  if (impl->mustReportDown) {
    impl->mustReportDown = false;
    ReportConnected(false);
  }
  impl->inbox.TakeAll(impl->draining);
  for (auto& item : impl->draining) {
    if (item.generation != impl->generation) continue;
    if (item.isState) {
      ReportConnected(item.connected);
    } else {
      Raise(item.event, item.argument);
    }
  }
  impl->draining.clear();
}

std::size_t SocketIoClient::QueuedEvents() const { return impl->inbox.Events(); }

bool SocketIoClient::WaitsForRoom() const { return impl->inbox.Waiting(); }

}  // namespace kp
