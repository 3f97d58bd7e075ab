#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "server_game/TableFixture.h"

namespace kp::server::test {
namespace {

// Notes which shared push object each of its pushes came in.
class SharingLink : public RecordingLink {
 public:
  void SendShared(const std::shared_ptr<const SharedPush>& push) override {
    Send(push->Event(), push->PlainJson());
    std::lock_guard lock(mutex_);
    const auto data = ReadRecord<TableResponseData>(push->PlainJson());
    shared_[data.responseMessage].push_back(push.get());
  }
  std::vector<const SharedPush*> Shared(const std::string& message) {
    std::lock_guard lock(mutex_);
    return shared_[message];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<const SharedPush*>> shared_;
};

class SharedPushTest : public TableTest {
 protected:
  SharingLink& SitSharing(const std::string& id) {
    ledger.Add(id, 10000, 0);
    auto link = std::make_shared<SharingLink>();
    links[id] = link;
    sharing[id] = link.get();
    table->Join(id, link);
    scheduler.RunReady();
    return *link;
  }
  std::map<std::string, SharingLink*> sharing;
};

// A push every seat sees alike is one object for all of them; a push that shows one player his
// own cards is his alone, while the others still share theirs.
TEST_F(SharedPushTest, SeatsThatSeeTheSameShareOnePush) {
  Open();
  for (const char* id : {"p0", "p1", "p2"}) SitSharing(id);
  UntilTurnOf(1);
  for (const char* message : {"start_game", "user_turn"}) {
    SCOPED_TRACE(message);
    const auto first = sharing["p0"]->Shared(message);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(sharing["p1"]->Shared(message).back(), first.back());
    EXPECT_EQ(sharing["p2"]->Shared(message).back(), first.back());
  }

  Event("p1", "view_cards");
  const auto seer = sharing["p1"]->Shared("view_cards");
  const auto other = sharing["p0"]->Shared("view_cards");
  ASSERT_EQ(seer.size(), 1u);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(seer[0], other[0]);
  EXPECT_EQ(sharing["p2"]->Shared("view_cards"), other);
  EXPECT_FALSE(links["p1"]->Last("view_cards")->response.at(0).cards.empty());
  EXPECT_TRUE(links["p0"]->Last("view_cards")->response.at(0).cards.empty());
}

// Links on several threads send one push at once: its bytes are made once and all get them.
TEST(SharedPush, ItsWireBytesAreMadeOnceWhateverTheThreads) {
  const auto push = std::make_shared<const SharedPush>("tableResponse", R"({"a":1})");
  std::atomic<int> made{0};
  std::vector<std::shared_ptr<const std::string>> seen(8);
  std::vector<std::thread> links;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    links.emplace_back([&, i] {
      seen[i] = push->Wire([&] {
        ++made;
        return std::string("42[\"tableResponse\",{}]");
      });
    });
  }
  for (auto& link : links) link.join();
  EXPECT_EQ(made.load(), 1);
  for (const auto& bytes : seen) EXPECT_EQ(bytes, seen[0]);
}

}  // namespace
}  // namespace kp::server::test
