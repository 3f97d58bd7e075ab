#include "server/transport/EngineIoSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <utility>

#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/socketio/SocketIoPacket.h"
#include "server/bootstrap/DataFolder.h"
#include "server/game/TableHub.h"
#include "server/transport/ConnectionLimits.h"

namespace kp::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

namespace {

std::string PeerOf(TlsStream& stream) {
  beast::error_code ec;
  auto endpoint = stream.next_layer().remote_endpoint(ec);
  return ec ? std::string("?") : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

void EngineIoSession::Start(TransportContext& context, TlsStream stream, Request upgrade,
                            std::shared_ptr<void> slot) {
  auto session = std::make_shared<EngineIoSession>(context, std::move(stream), std::move(slot));
  context.Register(session);
  session->Accept(std::move(upgrade));
}

EngineIoSession::EngineIoSession(TransportContext& context, TlsStream stream,
                                 std::shared_ptr<void> slot)
    : context_(context),
      slot_(std::move(slot)),
      ws_(std::move(stream)),
      pingTimer_(ws_.get_executor()),
      connectTimer_(ws_.get_executor()),
      sid_(DataFolder::RandomAscii(20)) {
  peer_ = PeerOf(ws_.next_layer());
}

EngineIoSession::~EngineIoSession() { ReleaseQueued(); }

void EngineIoSession::ReleaseQueued() {
  context_.limits.ReleaseQueued(queuedBytes_);
  queuedBytes_ = 0;
}

void EngineIoSession::CloseSession(TransportContext& context, std::string_view token) {
  for (auto& link : context.LiveLinks()) {
    auto session = std::dynamic_pointer_cast<EngineIoSession>(link);
    if (session && !token.empty() && session->sessionToken_ == token) session->Close();
  }
}

bool EngineIoSession::ActsFor(std::string_view playerId) const {
  if (sessionToken_.empty() || !context_.sessionPlayer) return false;
  auto player = context_.sessionPlayer(sessionToken_);
  return player && *player == playerId;
}

void EngineIoSession::Accept(Request upgrade) {
  const std::string cookie(upgrade[boost::beast::http::field::cookie]);
  sessionToken_ = CookieValue(cookie, context_.sessionCookie).value_or("");
  ws_.next_layer().expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(static_cast<std::size_t>(context_.engineIo.maxPayload));
  ws_.async_accept(upgrade, beast::bind_front_handler(&EngineIoSession::OnAccept,
                                                      shared_from_this()));
}

void EngineIoSession::OnAccept(beast::error_code ec) {
  if (ec) return Finish("websocket handshake");
  spdlog::info("table socket {} connected from {}", sid_, peer_);
  ws_.text(true);
  ws_.auto_fragment(false);  // a frame per push: one record, one write
  EngineIoHandshake handshake;
  handshake.sid = sid_;
  handshake.pingInterval = context_.engineIo.pingInterval;
  handshake.pingTimeout = context_.engineIo.pingTimeout;
  handshake.maxPayload = context_.engineIo.maxPayload;
  Enqueue(SocketIoPacket::Open(handshake).Encode());
  ArmConnectTimeout();
  ArmPing(context_.engineIo.pingInterval);
  DoRead();
}

void EngineIoSession::DoRead() {
  ws_.async_read(buffer_, beast::bind_front_handler(&EngineIoSession::OnRead, shared_from_this()));
}

void EngineIoSession::OnRead(beast::error_code ec, std::size_t) {
  if (ec == websocket::error::message_too_big) return Finish("frame over maxPayload");
  if (ec) return Finish(ec == websocket::error::closed ? "closed by the client" : "read failed");
  auto frame = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  OnFrame(frame);
  if (!finished_) DoRead();
}

void EngineIoSession::OnFrame(std::string_view frame) {
  auto packet = SocketIoPacket::Decode(frame);
  if (!packet) return;  // unreadable frames are dropped; the connection stays
  using Kind = SocketIoPacket::Kind;
  switch (packet->kind) {
    case Kind::Pong:
      awaitingPong_ = false;
      ArmPing(context_.engineIo.pingInterval);
      break;
    case Kind::Ping:
      if (packet->data.size() > static_cast<std::size_t>(context_.engineIo.maxPingProbe))
        return Finish("ping probe over max_ping_probe");
      Enqueue(SocketIoPacket::Pong(packet->data).Encode());
      break;
    case Kind::Close:
      return Finish("closed by the client");
    case Kind::Connect:
      if (packet->nsp != "/") {
        auto refusal = SocketIoPacket::ConnectError("Invalid namespace");
        refusal.nsp = packet->nsp;
        Enqueue(refusal.Encode());
        break;
      }
      connected_ = true;
      connectTimer_.cancel();
      Enqueue(SocketIoPacket::Connect("{\"sid\":" + JsonQuote(sid_) + "}").Encode());
      break;
    case Kind::Disconnect:
      return Finish("disconnected by the client");
    case Kind::Event:
      if (connected_ && packet->nsp == "/") OnEvent(packet->name, packet->FirstArgument());
      break;
    default:
      break;
  }
}

// The event's single argument is {"data": "<Base64 cipher text>"}; no argument is a bare event.
void EngineIoSession::OnEvent(const std::string& name, const std::string& argument) {
  std::string plain;
  if (!argument.empty()) {
    try {
      auto doc = JsonDocument::Parse(argument);
      auto data = doc.Root()["data"].GetString();
      if (!data) return SendRefusal(name, "missing data");
      plain = context_.cipher.Decrypt(*data);
      JsonDocument::Parse(plain);  // the hub is handed only JSON text
    } catch (const std::exception&) {
      return SendRefusal(name, "unreadable payload");
    }
  }
  context_.hub.OnEvent(shared_from_this(), name, plain);
}

void EngineIoSession::SendRefusal(const std::string& event, const char* why) {
  spdlog::info("table socket {}: {} refused: {}", sid_, event, why);
  std::string json;
  JsonWriter w(json);
  w.BeginObject();
  w.Key("status");
  w.String("error");
  w.Key("responseMessage");
  w.String(event);
  w.Key("popupMessageTitle");
  w.String("");
  w.Key("popupMessageBody");
  w.String("Invalid request");
  w.Key("response");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  Send("tableResponse", json);
}

// A shared push is stamped once, by its first recipient, as the table hands it to them all.
std::string EngineIoSession::Frame(std::string_view event, std::string_view plainJson) const {
  if (plainJson.empty()) return EncodeEvent(event);
  const auto handedOver = std::chrono::steady_clock::now();
  auto object = "{\"data\":" + JsonQuote(context_.cipher.Encrypt(plainJson));
  if (context_.engineIo.stampPushes) {
    object += ",\"sentNs\":" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   handedOver.time_since_epoch())
                                                   .count());
  }
  return EncodeEvent(event, object + "}");
}

void EngineIoSession::Send(std::string_view event, std::string_view plainJson) {
  if (finished_) return;
  EnqueueFromAnyThread(std::make_shared<const std::string>(Frame(event, plainJson)));
}

void EngineIoSession::SendShared(const std::shared_ptr<const SharedPush>& push) {
  if (finished_) return;
  EnqueueFromAnyThread(push->Wire([&] { return Frame(push->Event(), push->PlainJson()); }));
}

// Pushes from other threads (a table's) go through the inbox. Dispatched, the drain runs at once
// on the calling thread while the socket's strand is free (the push leaves inside the table's
// step, with no queue to wait in); while the link is held, or the strand is busy elsewhere, what
// comes meanwhile is written in one go when the drain runs, and leaves in one send.
void EngineIoSession::EnqueueFromAnyThread(std::shared_ptr<const std::string> frame) {
  {
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(frame));
    if (!MayPostDrain()) return;
    inboxPosted_ = true;
  }
  PostDrain();
}

bool EngineIoSession::MayPostDrain() const { return !inboxPosted_ && holds_ == 0; }

void EngineIoSession::PostDrain() {
  asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->DrainInbox(); });
}

void EngineIoSession::Hold() {
  std::lock_guard lock(inboxMutex_);
  ++holds_;
}

void EngineIoSession::Release() {
  {
    std::lock_guard lock(inboxMutex_);
    if (holds_ > 0) --holds_;
    if ((inbox_.empty() && !closeAfterInbox_) || !MayPostDrain()) return;
    inboxPosted_ = true;
  }
  PostDrain();
}

void EngineIoSession::DrainInbox() {
  std::vector<std::shared_ptr<const std::string>> frames;
  bool close = false;
  {
    std::lock_guard lock(inboxMutex_);
    frames.swap(inbox_);
    close = std::exchange(closeAfterInbox_, false);
    inboxPosted_ = false;
  }
  for (auto& frame : frames) Admit(std::move(frame));
  if (!writing_ && !queue_.empty()) DoWrite();
  if (close) CloseWhenWritten();
}

// Through the inbox, so that the close comes after every push sent before it, held ones too.
void EngineIoSession::Close() {
  {
    std::lock_guard lock(inboxMutex_);
    closeAfterInbox_ = true;
    if (!MayPostDrain()) return;
    inboxPosted_ = true;
  }
  PostDrain();
}

void EngineIoSession::Enqueue(std::string frame) {
  Enqueue(std::make_shared<const std::string>(std::move(frame)));
}

void EngineIoSession::Enqueue(std::shared_ptr<const std::string> frame) {
  if (Admit(std::move(frame)) && !writing_) DoWrite();
}

bool EngineIoSession::Admit(std::shared_ptr<const std::string> frame) {
  // Once the WebSocket layer has begun closing by itself (it refused a client frame), nothing may
  // follow its close frame: the client would get data after its TLS close_notify.
  if (finished_ || closing_ || overflowed_ || !ws_.is_open()) return false;
  // A client that sends and never reads would make the queue grow without end. The socket is
  // ended from a handler of its own: this may run inside a call of the hub.
  const char* overflow = nullptr;
  if (queuedBytes_ + frame->size() > static_cast<std::size_t>(context_.engineIo.sendQueueLimit))
    overflow = "the client does not read what it is sent (send_queue_limit)";
  else if (!context_.limits.ReserveQueued(frame->size()))
    overflow = "the server's queued bytes are at total_queue_limit";
  if (overflow) {
    overflowed_ = true;
    asio::post(ws_.get_executor(), [self = shared_from_this(), overflow] { self->Finish(overflow); });
    return false;
  }
  queuedBytes_ += frame->size();
  queue_.push_back(std::move(frame));
  return true;
}

void EngineIoSession::DoWrite() {
  writing_ = true;
  // Frames queued together leave in one send once the queue has run dry; a lone frame at once.
  if (queue_.size() > 1) ws_.next_layer().Cork();
  ws_.async_write(asio::buffer(*queue_.front()),
                  beast::bind_front_handler(&EngineIoSession::OnWrite, shared_from_this()));
}

void EngineIoSession::OnWrite(beast::error_code ec, std::size_t) {
  writing_ = false;
  // The socket may have ended while this write was under way (its completion already queued
  // as a success): what is left of the queue goes with it.
  if (finished_) {
    queue_.clear();
    return ReleaseQueued();
  }
  if (ec) return Finish("write failed");
  queuedBytes_ -= queue_.front()->size();
  context_.limits.ReleaseQueued(queue_.front()->size());
  queue_.pop_front();
  if (ws_.is_open() && !queue_.empty()) return DoWrite();
  ws_.next_layer().Uncork();
  if (!ws_.is_open()) {
    queue_.clear();
    ReleaseQueued();
    return;
  }
  if (closing_) DoClose();
}

void EngineIoSession::CloseWhenWritten() {
  if (finished_ || closing_) return;
  closing_ = true;
  if (!writing_) DoClose();
}

void EngineIoSession::DoClose() {
  ws_.async_close(websocket::close_code::normal,
                  [self = shared_from_this()](beast::error_code) { self->Finish("closed by the server"); });
}

void EngineIoSession::ArmPing(std::int64_t ms) {
  auto generation = ++pingGeneration_;
  pingTimer_.expires_after(std::chrono::milliseconds(ms));
  pingTimer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
    self->OnPingTimer(ec, generation);
  });
}

void EngineIoSession::OnPingTimer(beast::error_code ec, unsigned generation) {
  if (ec || generation != pingGeneration_ || finished_) return;
  if (awaitingPong_) return Finish("no pong within pingTimeout");
  awaitingPong_ = true;
  Enqueue(SocketIoPacket::Ping().Encode());
  ArmPing(context_.engineIo.pingTimeout);
}

void EngineIoSession::ArmConnectTimeout() {
  connectTimer_.expires_after(std::chrono::milliseconds(context_.engineIo.connectTimeout));
  connectTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec && !self->connected_) self->Finish("no connect within the connect timeout");
  });
}

// Runs once per socket, on its strand: the hub lets go of the link and the socket is shut.
void EngineIoSession::Finish(const char* why) {
  if (finished_.exchange(true)) return;
  spdlog::info("table socket {} ({}) ended: {}", sid_, peer_, why);
  pingTimer_.cancel();
  connectTimer_.cancel();
  // A write under way still reads the front frame; OnWrite lets the queue go when it returns.
  if (!writing_) {
    queue_.clear();
    ReleaseQueued();
  }
  context_.hub.OnDisconnect(*this);
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).close(ignored);
}

}  // namespace kp::server
