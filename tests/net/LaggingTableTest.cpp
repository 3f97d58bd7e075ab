// A table that plays out slower than the server pushes: what waits in the table's queue stays
// bounded (the rest is left unread in the connection), and every push is still played in order.

#include <algorithm>

#include "net/NetFixture.h"

namespace kp::test {
namespace {

using namespace std::chrono_literals;

class LaggingTableTest : public NetFixture {};

TEST_F(LaggingTableTest, ALaggingTableHoldsABoundedQueueAndPlaysEveryPushInOrder) {
  const char* kinds[] = {"get_table_info", "user_turn", "pack"};
  constexpr int kPushes = 600;
  constexpr int kPerFrame = 10;
  net->isNotDelay = true;
  net->OnApplicationPause(true);  // the table plays nothing meanwhile
  std::size_t mostWaiting = 0;
  for (int sent = 0; sent < kPushes;) {
    for (int i = 0; i < kPerFrame; ++i, ++sent) Push(Response(kinds[sent % 3], {}, "error"));
    Frame();
    mostWaiting = std::max(mostWaiting, net->networkResponses.size());
  }
  EXPECT_TRUE(handled.empty());
  EXPECT_LE(mostWaiting, 128u + kPerFrame) << "the queue grew with the stream";
  EXPECT_GE(mostWaiting, 128u);

  wallClock += 3s;
  net->OnApplicationPause(false);
  UntilHandled(kPushes);
  ASSERT_EQ(handled.size(), static_cast<std::size_t>(kPushes));
  for (int i = 0; i < kPushes; ++i) EXPECT_EQ(handled[i].kind, kinds[i % 3]) << i;
}

}  // namespace
}  // namespace kp::test
