// The login sessions on a manual clock: a login rotates its device's earlier cookie away,
// supersedes the other devices' ones (told once), and every session ends with its lifetime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/rest/SessionStore.h"

namespace kp::server::test {
namespace {

TEST(SessionStore, ALoginEndsTheAccountsEarlierSessionsAndEachEndsWithItsLifetime) {
  double now = 1000;
  SessionStore store([&] { return now; }, 60);
  std::vector<std::string> told;
  store.onSuperseded = [&](const std::string& token) { told.push_back(token); };

  const auto a = store.Start("p", "phone-1");
  const auto other = store.Start("q", "phone-1");
  const auto b = store.Start("p", "phone-1");
  EXPECT_NE(a, b);
  EXPECT_FALSE(store.Find(a)) << "rotated away by the same device's next login";
  EXPECT_EQ(store.PlayerOf(b), "p");
  EXPECT_EQ(store.PlayerOf(other), "q") << "another account's login leaves it alone";
  EXPECT_TRUE(told.empty());

  now += 30;
  const auto c = store.Start("p", "phone-2");
  ASSERT_TRUE(store.Find(b));
  EXPECT_TRUE(store.Find(b)->superseded);
  EXPECT_FALSE(store.PlayerOf(b)) << "a superseded session acts for nobody";
  EXPECT_EQ(told, std::vector<std::string>{b});
  const auto d = store.Start("p", "phone-2");
  EXPECT_FALSE(store.Find(c));
  EXPECT_EQ(told, std::vector<std::string>{b}) << "told once";

  now = 1000 + 59.9;
  EXPECT_TRUE(store.Find(b));
  EXPECT_EQ(store.PlayerOf(other), "q");
  now = 1000 + 60;
  EXPECT_FALSE(store.Find(b)) << "superseded ones end with their lifetime too";
  EXPECT_FALSE(store.PlayerOf(other));
  EXPECT_EQ(store.PlayerOf(d), "p") << "started 30 s later";
  now = 1000 + 90;
  EXPECT_FALSE(store.PlayerOf(d));
  EXPECT_FALSE(store.Find(""));
}

}  // namespace
}  // namespace kp::server::test
