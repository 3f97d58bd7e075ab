#pragma once
// One table socket: Engine.IO v4 over a secure WebSocket, carrying Socket.IO packets of the
// default namespace. It is the transport's side of a PlayerLink: client events are decrypted
// and handed to the TableHub, pushes are encrypted and framed here. It keeps itself alive with
// shared_from_this while any handler is pending and dies when the socket is closed and the hub
// has let go. All work runs on the socket's strand; Send and Close may be called from anywhere.
//
// Lifetime rules enforced here: the server pings every pingInterval and closes the socket when
// no pong arrives within pingTimeout, when no Socket.IO connect ("40") comes within
// connectTimeout, when a frame is larger than maxPayload, and when the frames waiting to be
// written add up to more than sendQueueLimit (a client that does not read), or when they do not
// fit in what the ConnectionLimits leave of the bytes queued over every socket. A ping whose
// data is longer than maxPingProbe is not echoed: the socket ends.

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/game/PlayerLink.h"
#include "server/transport/TlsStream.h"
#include "server/transport/TransportContext.h"

namespace kp::server {

class EngineIoSession final : public PlayerLink,
                              public std::enable_shared_from_this<EngineIoSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  // Takes over a TLS stream whose upgrade request has been read.
  static void Start(TransportContext& context, TlsStream stream, Request upgrade,
                    std::shared_ptr<void> slot);

  EngineIoSession(TransportContext& context, TlsStream stream, std::shared_ptr<void> slot);
  ~EngineIoSession() override;

  void Send(std::string_view event, std::string_view plainJson) override;
  void SendShared(const std::shared_ptr<const SharedPush>& push) override;
  void Close() override;
  void Hold() override;
  void Release() override;
  bool ActsFor(std::string_view playerId) const override;

  // Closes the live table sockets whose upgrade came with that session token.
  static void CloseSession(TransportContext& context, std::string_view token);

 private:
  void Accept(Request upgrade);
  void OnAccept(boost::beast::error_code ec);
  void DoRead();
  void OnRead(boost::beast::error_code ec, std::size_t bytes);
  void OnFrame(std::string_view frame);
  void OnEvent(const std::string& name, const std::string& argument);
  void SendRefusal(const std::string& event, const char* why);

  // The Socket.IO frame of one event: its plain JSON encrypted and wrapped as {"data": ...}.
  std::string Frame(std::string_view event, std::string_view plainJson) const;
  void EnqueueFromAnyThread(std::shared_ptr<const std::string> frame);
  bool MayPostDrain() const;  // with inboxMutex_ held
  void PostDrain();
  void DrainInbox();
  void Enqueue(std::string frame);
  void Enqueue(std::shared_ptr<const std::string> frame);
  // Queues a frame without starting a write; false when the socket takes no more.
  bool Admit(std::shared_ptr<const std::string> frame);
  void DoWrite();
  void OnWrite(boost::beast::error_code ec, std::size_t bytes);
  void CloseWhenWritten();
  void DoClose();

  void ArmPing(std::int64_t ms);
  void OnPingTimer(boost::beast::error_code ec, unsigned generation);
  void ArmConnectTimeout();
  void Finish(const char* why);

  void ReleaseQueued();

  TransportContext& context_;
  std::shared_ptr<void> slot_;  // the connection's place in the ConnectionLimits
  boost::beast::websocket::stream<TlsStream> ws_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer pingTimer_;
  boost::asio::steady_timer connectTimer_;
  std::string sid_;
  std::string peer_;
  std::string sessionToken_;  // from the upgrade's Cookie header; never logged
  // Frames of a broadcast are shared with the other recipients' queues.
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::mutex inboxMutex_;
  std::vector<std::shared_ptr<const std::string>> inbox_;  // from other threads, not yet queued
  bool inboxPosted_ = false;  // a DrainInbox is on its way
  int holds_ = 0;  // Hold calls not yet released: the inbox waits
  bool closeAfterInbox_ = false;  // Close was called: the socket closes once the inbox is queued
  std::size_t queuedBytes_ = 0;  // of the frames in queue_
  unsigned pingGeneration_ = 0;
  bool awaitingPong_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool overflowed_ = false;  // past sendQueueLimit: the socket is being ended
  bool connected_ = false;  // the client's "40" arrived
  std::atomic<bool> finished_{false};
};

}  // namespace kp::server
