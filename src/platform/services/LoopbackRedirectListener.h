#pragma once
// Where the system browser comes back after a sign-in: a listener on 127.0.0.1 at a free port,
// for exactly one redirect to `path`. It never blocks: Pump() accepts and reads what is waiting
// and answers the browser; the owner calls it once a frame with its own clock. A few connections
// are read side by side (browsers open spare ones that send nothing); a request for another
// path is answered 404 and the wait goes on; one that is too large or too slow is dropped.
// After the redirect, or once the deadline has passed, the socket is closed and every later
// Pump() reports the same outcome. Destroying it closes everything. One thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/crypto/UrlQuery.h"

namespace kp {

class LoopbackRedirectListener {
 public:
  enum class State { Waiting, Redirected, TimedOut };

  // `deadline` on the clock Pump() is given; `page` the HTML the browser is answered with.
  // Throws std::runtime_error when no loopback port can be had.
  LoopbackRedirectListener(std::string path, double deadline, std::string page);
  ~LoopbackRedirectListener();
  LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
  LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

  // "http://127.0.0.1:PORT/path".
  std::string RedirectUri() const;
  unsigned short Port() const { return port_; }
  bool IsOpen() const { return listener_ >= 0; }

  State Pump(double now);
  // The query of the redirect (empty until State::Redirected).
  const QueryFields& Query() const { return query_; }

  // A connection may send this many bytes of request head, and must within this many seconds.
  static constexpr std::size_t kMaxRequest = 8192;
  static constexpr double kReadSeconds = 10;
  static constexpr std::size_t kMaxConnections = 4;

 private:
  struct Connection {
    int fd = -1;
    double since = 0;
    std::string head;
  };
  void AcceptWaiting(double now);
  // True when the connection is done with (answered or dropped).
  bool Read(Connection& connection, double now);
  bool Answer(Connection& connection);
  void CloseAll();

  std::string path_;
  double deadline_;
  std::string page_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::vector<Connection> connections_;
  State state_ = State::Waiting;
  QueryFields query_;
};

}  // namespace kp
