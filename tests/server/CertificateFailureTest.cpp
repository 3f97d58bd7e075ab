// The table socket of a server whose certificate the client does not trust: the client says so
// once and stops, instead of trying again for ever.
#include <gtest/gtest.h>
#include <thread>

#include "platform/socketio/SocketIoClient.h"
#include "server/CapturedLog.h"
#include "server/ServerFixture.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

class UntrustedServer : public ServerFixture {
 protected:
  CapturedLog log;  // made before SetUp starts the server
};

TEST_F(UntrustedServer, ACertificateThatFailsVerificationIsReportedOnceAndNotRetried) {
  SocketIoSettings settings;  // the system's store only: the server's own certificate is unknown
  settings.reconnectDelay = 10ms;
  settings.reconnectDelayMax = 10ms;
  SocketIoClient client(settings);
  std::vector<std::string> errors;
  client.On(SocketIoClient::kCertificateError, [&](const std::string& why) { errors.push_back(why); });
  client.Connect("wss://127.0.0.1:" + std::to_string(server->Port()) +
                 "/socket.io/?EIO=4&transport=websocket");
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       errors.empty() && std::chrono::steady_clock::now() < deadline;) {
    client.Pump();
    std::this_thread::yield();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("certificate"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].front(), '"') << "a JSON string";
  // At 10 ms between attempts a retrying client would have tried dozens of times by now.
  for (auto until = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < until;) {
    client.Pump();
    std::this_thread::yield();
  }
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(log.Count("tls handshake to"), 1);
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
}  // namespace kp::server::test
