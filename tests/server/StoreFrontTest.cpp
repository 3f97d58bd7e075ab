// The store the local server hosts: its catalogue, and checkouts whose signed receipts the
// game server credits once; an altered receipt credits nothing.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/ServerFixture.h"

namespace kp::server::test {
namespace {

// Drives the store over HTTPS as a client would: Checkout fetches a receipt from the store,
// BuyForm wraps it for the game server's purchase request, and Chips reads the result straight
// from the ledger.
class StoreFront : public ServerFixture {
 protected:
  std::string StoreUrl(const std::string& path) const { return server->BaseUrl() + "/store/" + path; }

  // Returns the receipt, or an empty string for any status but 200. An unexpected status is
  // recorded as a failure without ending the test, so callers that go on to use the receipt check
  // it first.
  std::string Checkout(const std::string& product, long expectedStatus = 200) {
    const std::string form = "product=" + Escape(product);
    const HttpResult r = Fetch(StoreUrl("checkout"), Ca(), &form);
    EXPECT_EQ(r.status, expectedStatus) << r.body;
    if (r.status != 200) return "";
    return std::string(JsonDocument::Parse(r.body).Root()["receipt"].AsString());
  }

  std::string BuyForm(const std::string& product, const std::string& receipt) {
    auto data = server->Cipher().Encrypt(R"({"playerId":"p","package_name":")" + product +
                                         R"(","amount":"\u20b910.00"})");
    return "playerData=" + Escape(data) + "&order_id=" + Escape(receipt);
  }

  // Needs Login("p") first, since the account is dereferenced unchecked.
  std::int64_t Chips() { return server->Ledger().Find("p")->chips; }
};

TEST_F(StoreFront, TheCatalogueSellsEverySeventeenProductsWithAPrice) {
  const HttpResult r = Fetch(StoreUrl("catalogue"), Ca());
  ASSERT_EQ(r.status, 200);
  const JsonDocument doc = JsonDocument::Parse(r.body);
  EXPECT_EQ(doc.Root()["currency"].AsString(), "INR");
  // A set, so a product listed twice counts once and the 17 below means distinct ids.
  std::set<std::string> ids;
  for (const JsonValue p : doc.Root()["products"].Items()) {
    ids.insert(p["id"].ScalarText());
    EXPECT_TRUE(p["localizedPrice"].ScalarText().starts_with("\u20b9")) << p["id"].ScalarText();
    EXPECT_NE(p["price"].ScalarText(), "0.00") << p["id"].ScalarText();
  }
  EXPECT_EQ(ids.size(), 17u);
  EXPECT_TRUE(ids.contains("com.orvanta.kesmarilo.pack11"));
  EXPECT_TRUE(ids.contains("com.orvanta.kesmarilo.deal3_vip"));
}

TEST_F(StoreFront, ACheckoutsReceiptIsCreditedOnceAndAnAlteredOneNever) {
  Login("p");
  const std::string pack = "com.orvanta.kesmarilo.pack2";
  const std::string receipt = Checkout(pack);
  ASSERT_FALSE(receipt.empty());
  EXPECT_NE(receipt, Checkout(pack)) << "two checkouts share a receipt";

  Answer first(Post("purchase_chips", BuyForm(pack, receipt), "p"));
  ASSERT_EQ(first.Status(), "success") << first["popupMessageBody"].AsString();
  // Taken after the first purchase as the mark for the later checks. The answer carries this whole
  // balance, not just the chips bought.
  const std::int64_t credited = Chips();
  EXPECT_EQ(first["response"][0]["chips"].ScalarText(), std::to_string(credited));

  // Sent again (the answer was lost): told apart from a refusal, and nothing more credited.
  Answer again(Post("purchase_chips", BuyForm(pack, receipt), "p"));
  EXPECT_EQ(again.Status(), "error");
  EXPECT_EQ(again["responseMessage"].AsString(), "alreadyCredited");
  EXPECT_EQ(Chips(), credited);

  std::string altered = Checkout(pack);
  // The text searched for is 16 characters long, so + 17 lands on the second character of the
  // time. Flipping its lowest bit turns a digit into its neighbour, such as 4 into 5: the receipt
  // keeps its shape and only its content no longer matches the signature.
  altered[altered.find("\"purchaseTime\":\"") + 17] ^= 1;
  Answer forged(Post("purchase_chips", BuyForm(pack, altered), "p"));
  EXPECT_EQ(forged.Status(), "error");
  // This receipt comes from a fresh checkout that was never credited, so the refusal must not be
  // the one for a repeated order.
  EXPECT_NE(forged["responseMessage"].AsString(), "alreadyCredited");
  EXPECT_EQ(Chips(), credited);
  ExpectConserved();
}

TEST_F(StoreFront, AnUnknownProductOrRequestIsRefused) {
  EXPECT_EQ(Checkout("com.orvanta.kesmarilo.pack12", 404), "");
  EXPECT_EQ(Checkout("", 404), "");
  EXPECT_EQ(Fetch(StoreUrl("refund"), Ca()).status, 404);
}

}  // namespace
}  // namespace kp::server::test
