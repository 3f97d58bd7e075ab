/*
 * Checks what the socket client decides without a server: bad arguments throw at the call itself,
 * a bad setting throws in the constructor, and the ping deadline is worked out from the handshake
 * alone.
 */
#include "platform/socketio/SocketIoClient.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kp {
namespace {

// What the client refuses before anything reaches the network.
TEST(SocketIoClient, RefusesWhatItCouldNeverSend) {
  SocketIoClient client;
  // Each address fails for its own reason: an unencrypted scheme, a scheme that is not a socket's,
  // an empty host, and no scheme at all.
  for (const char* url : {"ws://127.0.0.1:1/socket.io/", "https://h/", "wss://:1/", "h:1"}) {
    EXPECT_THROW(client.Connect(url), std::invalid_argument) << url;
  }
  EXPECT_THROW(client.Emit("play", "{\"data\":"), std::invalid_argument);
  // Empty text is not valid JSON, so it is refused and not taken to mean "no payload".
  EXPECT_THROW(client.Emit("play", ""), std::invalid_argument);
  EXPECT_NO_THROW(client.Emit("play", "{\"data\":\"x\"}"));  // no connection wanted: dropped
  client.Close();
  client.Pump();
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketIoClient, AnUnusableCaFileIsAConfigurationError) {
  SocketIoSettings settings;
  settings.caFile = "/nonexistent/ca.pem";
  EXPECT_THROW(SocketIoClient{settings}, std::runtime_error);
}

}  // namespace
}  // namespace kp

namespace kp {
namespace {

TEST(SocketIoClient, TheOpenPacketsTimesAreHeldToSaneBounds) {
  struct Case {
    std::int64_t interval, timeout;
    std::chrono::milliseconds deadline;
  } cases[] = {
      {25000, 20000, std::chrono::milliseconds(45000)},
      {INT64_MAX, INT64_MAX, 2 * SocketIoClient::kLongestPingTime},
      {INT64_MAX - 1, 1, SocketIoClient::kLongestPingTime + SocketIoClient::kShortestPingTime},
      {1, 1, 2 * SocketIoClient::kShortestPingTime},
  };
  for (const auto& c : cases) {
    EngineIoHandshake open;
    open.pingInterval = c.interval;
    open.pingTimeout = c.timeout;
    // Each time is clamped before the two are added, so two INT64_MAX values cannot overflow the
    // sum. Ordinary values pass unchanged: 25000 + 20000 = 45000.
    EXPECT_EQ(SocketIoClient::PingDeadline(open), c.deadline) << c.interval << " " << c.timeout;
  }
}

}  // namespace
}  // namespace kp
