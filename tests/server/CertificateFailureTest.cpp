// The table socket of a server whose certificate the client does not trust: the client says so
// once and stops, instead of trying again for ever.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>

#include "platform/socketio/SocketIoClient.h"
#include "server/ServerFixture.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

class UntrustedServer : public ServerFixture {
 protected:
  void SetUp() override {
    spdlog::default_logger()->sinks().push_back(log);
    ServerFixture::SetUp();
  }
  void TearDown() override {
    ServerFixture::TearDown();
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), log), sinks.end());
  }
  int Logged(std::string_view text) {
    auto lines = log->last_formatted();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }

  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(2000);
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
  EXPECT_EQ(Logged("tls handshake to"), 1);
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
}  // namespace kp::server::test
