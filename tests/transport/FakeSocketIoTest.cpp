#include "platform/socketio/FakeSocketIo.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kp {
namespace {

// The double stands in for the real client in other tests, so it must deliver as the real one
// does: nothing before Pump(), state changes raised once, handlers by name in the order added.
TEST(FakeSocketIo, DeliversLikeTheRealClient) {
  FakeSocketIo socket;
  std::vector<std::string> seen;
  socket.On("connect", [&](const std::string&) { seen.push_back("connect"); });
  socket.On("disconnect", [&](const std::string&) { seen.push_back("disconnect"); });
  socket.On("tableResponse", [&](const std::string& a) { seen.push_back("first " + a); });
  socket.On("tableResponse", [&](const std::string&) { throw std::runtime_error("handler broke"); });
  socket.On("tableResponse", [&](const std::string& a) { seen.push_back("third " + a); });

  socket.Connect("wss://h:1/socket.io/?EIO=4&transport=websocket");
  socket.SetTransportConnected(true);
  socket.Push("tableResponse", R"({"data":"a"})");
  socket.Push("unhandled");
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(socket.IsConnected());

  socket.Pump();
  socket.Pump();
  EXPECT_TRUE(socket.IsConnected());
  EXPECT_EQ(seen, (std::vector<std::string>{"connect", R"(first {"data":"a"})",
                                            R"(third {"data":"a"})"}));

  socket.Close();
  socket.Pump();
  EXPECT_EQ(seen.back(), "disconnect");
  EXPECT_FALSE(socket.wanted);
}

TEST(FakeSocketIo, RecordsEmitsWithAndWithoutPayload) {
  FakeSocketIo socket;
  socket.Emit("pack");
  socket.Emit("play", R"({"data":"x"})");
  EXPECT_EQ(socket.emitted, (std::vector<FakeSocketIo::Emitted>{
                                {"pack", std::nullopt}, {"play", R"({"data":"x"})"}}));
}

}  // namespace
}  // namespace kp
