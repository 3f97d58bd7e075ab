/*
 * Takes one HTTP redirect on a loopback socket without waiting for data. Pump accepts what is
 * queued, reads the connections until they would block and hands a complete request head to
 * Answer, which alone moves state_ to Redirected. Leaving Waiting closes all sockets, so later
 * Pumps touch none.
 */
#include "platform/services/LoopbackRedirectListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kp {
namespace {

void Send(int fd, const std::string& status, const std::string& body) {
  // MSG_NOSIGNAL below turns a write to a closed connection into an error result; otherwise
  // SIGPIPE would by default end the process.
  const std::string reply = "HTTP/1.1 " + status +
                            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                            std::to_string(body.size()) +
                            "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
  // A few hundred bytes fit in any socket buffer; a browser that went away loses its page.
  [[maybe_unused]] const ssize_t sent = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

LoopbackRedirectListener::LoopbackRedirectListener(std::string path, double deadline,
                                                   std::string page)
    : path_(std::move(path)), deadline_(deadline), page_(std::move(page)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("no socket for the sign-in redirect");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then writes the chosen port back into address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before CloseAll, whose close calls may change errno. The destructor does not run after
    // a throwing constructor, so the socket has to be closed here.
    const std::string why = std::strerror(errno);
    CloseAll();
    throw std::runtime_error("no loopback port for the sign-in redirect: " + why);
  }
  port_ = ntohs(address.sin_port);
}

LoopbackRedirectListener::~LoopbackRedirectListener() { CloseAll(); }

std::string LoopbackRedirectListener::RedirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + path_;
}

void LoopbackRedirectListener::CloseAll() {
  for (Connection& c : connections_) close(c.fd);
  connections_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

LoopbackRedirectListener::State LoopbackRedirectListener::Pump(double now) {
  if (state_ != State::Waiting) return state_;
  AcceptWaiting(now);
  // i stays put after an erase, since the next connection has moved into its place.
  for (std::size_t i = 0; i < connections_.size() && state_ == State::Waiting;) {
    if (Read(connections_[i], now)) {
      close(connections_[i].fd);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Checked after reading, so a redirect already waiting at a late Pump still counts: with a
  // deadline of 120 and a Pump at 121 it gives Redirected.
  if (state_ == State::Waiting && now >= deadline_) state_ = State::TimedOut;
  if (state_ != State::Waiting) CloseAll();
  return state_;
}

void LoopbackRedirectListener::AcceptWaiting(double now) {
  while (connections_.size() < kMaxConnections) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    connections_.push_back({fd, now, {}});
  }
}

bool LoopbackRedirectListener::Read(Connection& c, double now) {
  char buffer[2048];
  for (;;) {
    const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      return true;
    }
    c.head.append(buffer, static_cast<std::size_t>(got));
    // Searched in the whole head because the blank line can be split between two reads.
    if (c.head.find("\r\n\r\n") != std::string::npos) return Answer(c);
    if (c.head.size() > kMaxRequest) {
      Send(c.fd, "431 Request Header Fields Too Large", "");
      return true;
    }
  }
  // Drops a connection whose head is still incomplete after kReadSeconds, which frees its slot for
  // another; at exactly 10 seconds it stays.
  return now - c.since > kReadSeconds;
}

// Only the request line matters: "GET /path?query HTTP/1.1".
bool LoopbackRedirectListener::Answer(Connection& c) {
  const std::string line = c.head.substr(0, c.head.find("\r\n"));
  const std::size_t space = line.find(' ');
  const std::size_t end = line.find(' ', space + 1);
  if (space == std::string::npos || end == std::string::npos || line.substr(0, space) != "GET") {
    Send(c.fd, "405 Method Not Allowed", "");
    return true;
  }
  // For GET /signed-in?code=a HTTP/1.1, space is 3 and mark is 10, so the path compared is
  // /signed-in and the query is code=a. Without a question mark, mark is npos and the whole target
  // is the path.
  const std::string target = line.substr(space + 1, end - space - 1);
  const std::size_t mark = target.find('?');
  if (target.substr(0, mark) != path_) {
    Send(c.fd, "404 Not Found", "");
    return true;
  }
  query_ = ParseQuery(mark == std::string::npos ? std::string_view() : std::string_view(target).substr(mark + 1));
  Send(c.fd, "200 OK", page_);
  state_ = State::Redirected;
  return true;
}

}  // namespace kp
