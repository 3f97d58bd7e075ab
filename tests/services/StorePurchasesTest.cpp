// The desktop's store layer against a fake HTTP: what the catalogue makes known, and how a
// purchase ends (bought, cancelled, declined, the network gone).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/FakeHttp.h"
#include "platform/services/StorePurchases.h"

namespace kp {
namespace {

// Turns each callback into one line of text, so a test can compare the whole sequence and notices
// a wrong order or an extra call.
class Listener final : public PurchaseListener {
 public:
  void OnInitialized() override { events.push_back("ready"); }
  void OnInitializeFailed(std::string reason) override { events.push_back("init failed " + reason); }
  PurchaseProcessing ProcessPurchase(const Product& p) override {
    events.push_back("bought " + p.id + " " + p.receipt);
    return PurchaseProcessing::Complete;
  }
  void OnPurchaseFailed(const Product& p, std::string reason) override {
    events.push_back("failed " + p.id + " " + reason);
  }
  std::vector<std::string> events;
};

const char* kCatalogue =
    R"({"currency":"INR","products":[{"id":"a","price":"10.00","localizedPrice":"\u20b910.00"},)"
    R"({"id":"b","price":"20.00"},{"id":"stranger","localizedPrice":"\u20b91.00"}]})";

class StorePurchasesTest : public testing::Test {
 protected:
  // The last argument takes the place of the question to the player: it keeps the reply function,
  // and the test calls it later with yes or no.
  StorePurchasesTest()
      : store(http, "https://store.test/store/", [this](const Product&, std::function<void(bool)> a) {
          answer = std::move(a);
        }) {}

  void Connect(const std::string& catalogue = kCatalogue) {
    // Asks for c as well, which the catalogue does not list.
    store.Initialize({"a", "b", "c"}, &listener);
    http.Succeed(http.Last().id, catalogue);
    http.Pump();
  }

  FakeHttp http;
  Listener listener;
  std::function<void(bool)> answer;
  // Declared last, because it is built on http and its lambda writes to answer: both have to exist
  // before it and outlive it.
  StorePurchases store;
};

TEST_F(StorePurchasesTest, TheCatalogueMakesKnownTheAskedProductsItPrices) {
  Connect();
  EXPECT_EQ(http.requests.front().url, "https://store.test/store/catalogue");
  EXPECT_EQ(listener.events, std::vector<std::string>{"ready"});
  ASSERT_NE(store.Find("a"), nullptr);
  EXPECT_EQ(store.Find("a")->localizedPriceString, "\u20b910.00");
  EXPECT_EQ(store.Find("b"), nullptr) << "a product without a price text";
  EXPECT_EQ(store.Find("c"), nullptr) << "a product the store does not list";
  EXPECT_EQ(store.Find("stranger"), nullptr) << "a product nobody asked for";
  EXPECT_EQ(store.Currency(), "INR");
}

TEST_F(StorePurchasesTest, AnUnusableCatalogueFailsTheConnection) {
  // Text that is not JSON, an empty body and, below, a failed request all end in the same reason.
  // The store has to accept a new Initialize after each failure.
  for (const char* body : {"not json", ""}) {
    store.Initialize({"a"}, &listener);
    http.Succeed(http.Last().id, body);
    http.Pump();
  }
  store.Initialize({"a"}, &listener);
  http.Fail(http.Last().id, "refused");
  http.Pump();
  EXPECT_EQ(listener.events, std::vector<std::string>(3, "init failed PurchasingUnavailable"));
  EXPECT_FALSE(store.IsInitialized());
}

// status and body are used when confirm is true; a player who says no gets no checkout answer.
struct EndCase {
  const char* name;
  bool confirm;
  long status;  // of the checkout; 0: no answer at all
  std::string body;
  std::string event;
};

class PurchaseEndTest : public StorePurchasesTest, public testing::WithParamInterface<EndCase> {};

TEST_P(PurchaseEndTest, APurchaseEndsInExactlyOneCallback) {
  const EndCase& c = GetParam();
  Connect();
  store.InitiatePurchase("a");
  // Refused at once without disturbing the first purchase, which is why ExistingPurchasePending
  // stands before the real outcome in the expected events.
  store.InitiatePurchase("a");  // while the first runs
  ASSERT_TRUE(answer);
  answer(c.confirm);
  if (c.confirm) {
    EXPECT_EQ(http.Last().url, "https://store.test/store/checkout");
    EXPECT_EQ(http.Last().fields, (HttpFields{{"product", "a"}}));
    // 402 and 404 are delivered answers that the store has to read as a declined payment or an
    // unavailable product. Status 0 becomes a failed request, which ends as NetworkError.
    if (c.status == 0)
      http.Fail(http.Last().id, "no route");
    else
      http.Succeed(http.Last().id, c.body, c.status);
    http.Pump();
  }
  EXPECT_EQ(listener.events, (std::vector<std::string>{"ready", "failed a ExistingPurchasePending", c.event}));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PurchaseEndTest,
    testing::Values(EndCase{"Bought", true, 200, R"({"status":"ok","receipt":"R1"})", "bought a R1"},
                    EndCase{"Cancelled", false, 0, "", "failed a UserCancelled"},
                    EndCase{"Declined", true, 402, R"({"status":"error"})", "failed a PaymentDeclined"},
                    EndCase{"Unavailable", true, 404, R"({"status":"error"})", "failed a ProductUnavailable"},
                    EndCase{"NetworkGone", true, 0, "", "failed a NetworkError"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kp
