// The store with a fake HTTP, a fake purchase service and a manual clock: listings, every
// purchase outcome, and the journal that keeps a purchase until the server has credited it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backend/BackendFixture.h"
#include "lobby/InAppValues.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;
// Drives the store from a buy, through the fake purchase service and the receipt, to the encrypted
// answer of the server, and checks at each stage what the journal holds. A test first opens the
// store, then lets the purchase service initialise, then buys, and finally answers the form post
// that the purchase caused. The helpers that act end by running one frame, so that the store has
// taken in the result before it is checked. The tests also write journal entries before the store
// exists, to stand for purchases of an earlier run.
const std::string kPack1 = "com.orvanta.kesmarilo.pack1";
const std::string kReceipt = R"({"Store":"LocalStore","TransactionID":"t1","Payload":{"productId":"x"}})";

// Numbers travel as JSON strings. `reward` is what the purchase gave and `chips` the total after
// it: with "10000" and "110000" the popup shows the first and the client holds the second.
std::string Credited(const std::string& reward, const std::string& chips, const std::string& vip = "0") {
  return R"({"status":"success","response":[{"reward":")" + reward + R"(","chips":")" + chips +
         R"(","newVip":")" + vip + R"("}]})";
}
// Its status is the same "error" as that of a refusal, yet it settles the purchase: the server
// already has it, so the journal entry goes.
const std::string kAlready =
    R"({"status":"error","responseMessage":"alreadyCredited","popupMessageTitle":"Purchase Failed","popupMessageBody":"This purchase has already been credited.","response":[]})";
// Has no responseMessage. The player sees an alert, but the journal entry stays.
const std::string kRefused =
    R"({"status":"error","popupMessageTitle":"Purchase Failed","popupMessageBody":"The purchase could not be verified.","response":[]})";

class StoreTest : public BackendFixture {
 protected:
  // The player is set before any store exists, because a journalled purchase is sent only while
  // its own player is logged in.
  StoreTest() { gm->localPlayerID = "p1"; }

  // Leaves the purchase service uninitialised. Entries put into the folder before this call are
  // found by Start, which is how the tests imitate an earlier run.
  void Open() {
    store = std::make_unique<InAppValues>(context, folder / "purchases");
    store->Start();
    Frames(1);
  }

  // The single price given here is the one the tests later find on packages and deals alike.
  void Ready() {
    Open();
    fakes->purchases->CompleteInitialize("\u20b980.00");
    Frames(1);  // the prices are shown from the next frame on
  }

  // Copies the form posts in the order they were sent. Listings are not form posts, so a test may
  // ask for one without disturbing the count.
  std::vector<FakeHttp::Request> Credits() const {
    std::vector<FakeHttp::Request> out;
    for (const auto& r : http.requests)
      if (r.method == FakeHttp::Method::PostForm && !r.cancelled) out.push_back(r);
    return out;
  }

  // Buys pack 1 and completes it in the store with `receipt`.
  void Buy(const std::string& receipt = kReceipt) {
    // The purchase must be in flight before the fake can complete it, so the order of these two
    // calls matters.
    store->BuyInApp(kPack1);
    fakes->purchases->CompletePurchase(receipt);
    Frames(1);
  }

  // Answers the newest crediting. There must be one, since back() on an empty vector is undefined.
  void AnswerCredit(const std::string& plain) {
    http.Succeed(Credits().back().id, Encrypt(plain));
    Frames(1);
  }

  // These popups open and close through an animator flag, not by being activated, so ActiveSelf
  // would not tell. The element needs an Animator, or the pointer used here is null.
  bool IsOpen(ViewElement* popup) const { return popup->GetComponent<Animator>()->GetBool("isopen"); }

  // Null until Open has run. As a member of the derived fixture it is destroyed before the base's
  // context and fakes, which it uses.
  std::unique_ptr<InAppValues> store;
};

TEST_F(StoreTest, APurchaseIsJournalledBeforeItIsSentAndForgottenOnlyWhenCredited) {
  Ready();
  Buy();
  ASSERT_EQ(Credits().size(), 1u);
  // A copy, because Credits() returns a temporary and a reference into it would dangle after this
  // statement.
  const FakeHttp::Request post = Credits().back();
  EXPECT_NE(post.url.find("/purchase_chips"), std::string::npos);
  // The request is still unanswered here, so the entry was written without waiting for the server.
  // If the run ended now, the next one would find it.
  ASSERT_EQ(store->Journal().Pending().size(), 1u) << "not journalled before it was sent";
  EXPECT_EQ(post.fields.at(1), (std::pair<std::string, std::string>{"order_id", kReceipt}));
  // The first field is an encrypted record and the second the plain receipt, so only the first has
  // to be decrypted.
  const JsonDocument data = JsonDocument::Parse(gm->security->Decrypt(post.fields.at(0).second));
  EXPECT_EQ(data.Root()["package_name"].ScalarText(), kPack1);
  EXPECT_EQ(data.Root()["amount"].ScalarText(), "\u20b980.00");

  // Any start value that differs from 100000 tells the two rules apart: adding the reward would
  // give 10005, while the server's total is 110000.
  gm->localPlayerChips = 5;
  AnswerCredit(Credited("10000", "110000"));
  EXPECT_TRUE(store->Journal().Pending().empty());
  EXPECT_EQ(gm->localPlayerChips, 110000) << "the server's total, not the old one plus the reward";
  EXPECT_TRUE(IsOpen(store->inappPopup));
  EXPECT_EQ(store->chipsPurchasedText->text, NumberFormat::FormatNumberOnTable(10000));
}

// Each way a purchase can end, and what stays in the journal.
struct OutcomeCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  std::string answer;  // empty: the request fails in transport
  // Whether the entry is still pending after the answer.
  bool kept;
  std::string alertTitle;  // empty: none
  std::int64_t chips;      // the client's total afterwards (0 before)
};

class OutcomeTest : public StoreTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, TheJournalKeepsWhatTheServerHasNotCredited) {
  const OutcomeCase& c = GetParam();
  Ready();
  Buy();
  if (c.answer.empty())
    http.Fail(Credits().back().id, "connection refused");
  else
    http.Succeed(Credits().back().id, Encrypt(c.answer));
  Frames(1);
  EXPECT_EQ(store->Journal().Pending().size(), c.kept ? 1u : 0u);
  // With no dialog there is no back() to read, so silence is compared as an empty title.
  EXPECT_EQ(fakes->alert->dialogs.empty() ? "" : fakes->alert->dialogs.back().title, c.alertTitle);
  EXPECT_EQ(gm->localPlayerChips, c.chips);
}

// The two errors share a title but differ in the journal: only the refused purchase stays. A
// success without totals still removes the entry, and the chips stay at 0 because the client does
// not work out a total of its own.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    testing::Values(OutcomeCase{"Credited", Credited("10000", "110000"), false, "", 110000},
                    OutcomeCase{"AlreadyCredited", kAlready, false, "Purchase Failed", 0},
                    OutcomeCase{"Refused", kRefused, true, "Purchase Failed", 0},
                    OutcomeCase{"TransportFailure", "", true, "", 0},
                    OutcomeCase{"CreditedWithoutTotals", R"({"status":"success","response":[]})", false, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The store may deliver a purchase with no buy action of this run behind it (one left
// unfinished earlier); its product, not the last button pressed, says where it is credited.
TEST_F(StoreTest, ALateDeliveryIsCreditedThroughItsProductsEndpoint) {
  Ready();
  // Makes the deal the last button pressed, so that crediting by button would pick the deal
  // endpoint and fail the check below.
  store->BuyDeals("com.orvanta.kesmarilo.deal1");
  // Replaces the deal in flight, so that the completion delivers pack 1 instead.
  fakes->purchases->purchasesInFlight = {kPack1};
  fakes->purchases->CompletePurchase(kReceipt);
  Frames(1);
  ASSERT_EQ(Credits().size(), 1u);
  EXPECT_NE(Credits().back().url.find("/purchase_chips"), std::string::npos);
}

TEST_F(StoreTest, CancelledOrFailedInTheStoreSendsNothing) {
  Ready();
  // The reason reaches the player word for word, and a cancel by the player is reported in the
  // same way as a declined payment.
  for (const char* reason : {"UserCancelled", "PaymentDeclined"}) {
    store->BuyInApp(kPack1);
    fakes->purchases->FailPurchase(reason);
    ASSERT_FALSE(fakes->alert->dialogs.empty());
    EXPECT_EQ(fakes->alert->dialogs.back().title, "Transaction Failed");
    EXPECT_EQ(fakes->alert->dialogs.back().message, reason);
  }
  EXPECT_TRUE(Credits().empty());
  EXPECT_TRUE(store->Journal().Pending().empty());
}

TEST_F(StoreTest, NothingIsBoughtBeforeTheStoreIsReadyOrForAnUnknownProduct) {
  Open();
  store->BuyInApp(kPack1);
  // From here the service is initialised, so only the unknown product id can stop the next buy.
  fakes->purchases->CompleteInitialize();
  store->BuyInApp("com.orvanta.kesmarilo.pack99");
  EXPECT_TRUE(fakes->purchases->purchasesInFlight.empty());
}

TEST_F(StoreTest, AFailedCreditIsSentAgainUntilCreditedAndOnlyOnceAtATime) {
  Ready();
  Buy();
  http.Fail(Credits().back().id, "connection refused");
  Frames(1);
  // Shorter than the resend interval, so the failed crediting must still be waiting.
  Seconds(10);
  EXPECT_EQ(Credits().size(), 1u) << "sent again before the interval";
  Seconds(InAppValues::kResendSeconds);
  ASSERT_EQ(Credits().size(), 2u);
  // The second request is left unanswered for a whole interval. A timer that ignored it would send
  // a third and risk crediting twice.
  Seconds(InAppValues::kResendSeconds);
  EXPECT_EQ(Credits().size(), 2u) << "sent a second time while the first was on its way";
  AnswerCredit(Credited("10000", "110000"));
  EXPECT_TRUE(store->Journal().Pending().empty());
}

TEST_F(StoreTest, WhatAnEarlierRunJournalledIsSentAtTheStartAndAnUnreadableEntryIsKept) {
  PurchaseJournal earlier(folder / "purchases");
  // Written through a separate journal object on the same folder, before the store is opened, so
  // the store can know it only from disk.
  earlier.Add({"", false, "p1", kPack1, "\u20b980.00", kReceipt});
  // Its JSON breaks off inside a key, as a write cut short would leave it. It must neither be sent
  // nor hold up the readable entry.
  const fs::path broken = folder / "purchases" / "000000000000001-000001.purchase";
  std::ofstream(broken) << R"({"kind":"package","playerId":"p1","produ)";
  Open();
  ASSERT_EQ(Credits().size(), 1u);
  EXPECT_EQ(Credits().back().fields.at(1).second, kReceipt);
  // The same answer raises an alert after a fresh purchase, but for one sent again at the start
  // the player did nothing that calls for a message.
  AnswerCredit(kAlready);
  EXPECT_TRUE(store->Journal().Pending().empty());
  ASSERT_TRUE(fs::exists(broken)) << "an unreadable entry was removed";
  EXPECT_EQ(store->Journal().Unreadable(), std::vector<fs::path>{broken});
  EXPECT_TRUE(fakes->alert->dialogs.empty()) << "a purchase sent again raised an alert";
}

// A crediting goes with its player's login session: none is sent before the login or for
// another account, and a login that ended meanwhile sends it again later, not never.
TEST_F(StoreTest, AnEarlierRunsPurchaseWaitsForItsPlayersLogin) {
  PurchaseJournal earlier(folder / "purchases");
  earlier.Add({"", false, "p1", kPack1, "\u20b980.00", kReceipt});
  // Overrides the fixture's login, so that the store starts with nobody logged in.
  gm->localPlayerID.clear();
  Open();
  // One second past the interval, so a pending resend timer cannot be the reason that nothing was
  // sent.
  Seconds(InAppValues::kResendSeconds + 1);
  EXPECT_TRUE(Credits().empty()) << "sent before the login";
  gm->localPlayerID = "p2";
  Seconds(InAppValues::kResendSeconds + 1);
  EXPECT_TRUE(Credits().empty()) << "sent for another account";

  gm->localPlayerID = "p1";
  // One frame is enough once the right player is in; no further interval has to pass.
  Frames(1);
  ASSERT_EQ(Credits().size(), 1u);
  // The status is an error here too, but the responseMessage marks an ended login. The entry stays
  // and is due again after the interval.
  AnswerCredit(R"({"status":"error","responseMessage":"session","popupMessageTitle":"Oh Snap!","popupMessageBody":"Your login has ended. Please log in again.","response":[]})");
  ASSERT_EQ(store->Journal().Pending().size(), 1u);
  Seconds(InAppValues::kResendSeconds + 1);
  ASSERT_EQ(Credits().size(), 2u) << "an ended login counted as a refusal";
  AnswerCredit(Credited("10000", "110000"));
  EXPECT_TRUE(store->Journal().Pending().empty());
}

TEST_F(StoreTest, ThePackageListingFillsItsSlotsOrNone) {
  Ready();
  // promoType runs 0, 1, 2, 3 and over again, so the second item has type 1 and the fourth type 3.
  // The checks on offerGO below rest on that.
  auto listing = [](int items, const std::string& chips = "25000") {
    std::string list;
    for (int i = 0; i < items; ++i)
      list += std::string(i ? "," : "") + R"({"productid_android":"com.orvanta.kesmarilo.pack)" +
              std::to_string(i + 1) + R"(","chips":")" + chips + R"(","discount":"5% More","promoType":")" +
              std::to_string(i % 4) + R"("})";
    return R"({"status":"success","response":[)" + list + "]}";
  };
  auto answer = [&](const std::string& plain) {
    store->PackageListing();
    http.Succeed(http.requests.back().id, Encrypt(plain));
    Frames(1);
  };
  // One item more than there are slots: the panel opens, but the slots stay empty instead of
  // taking the first eleven.
  answer(listing(12));
  EXPECT_TRUE(IsOpen(store->inAppGO));
  EXPECT_FALSE(store->inAppObjects[0].element->ActiveSelf()) << "12 items on 11 slots filled one";
  store->CloseInAppPopup();

  // The count is right but the chips are not a number. This time the panel stays closed as well.
  answer(listing(11, "not a number"));
  EXPECT_FALSE(IsOpen(store->inAppGO));
  EXPECT_FALSE(store->inAppObjects[0].element->ActiveSelf());

  answer(listing(11));
  EXPECT_TRUE(IsOpen(store->inAppGO));
  const InAppBuyer& second = store->inAppObjects[1];
  EXPECT_TRUE(second.element->ActiveSelf());
  EXPECT_EQ(second.packageName, "com.orvanta.kesmarilo.pack2");
  EXPECT_EQ(second.chipsText->text, NumberFormat::FormatNumberOnTable(25000));
  EXPECT_TRUE(second.offerGO[1]->ActiveSelf());
  EXPECT_FALSE(store->inAppObjects[3].offerGO[0]->ActiveSelf()) << "promoType 3 shows a badge";
  EXPECT_EQ(second.priceText->text, "\u20b980.00");

  // A slot's buy button buys its own product.
  ASSERT_TRUE(second.buyButton->Click());
  EXPECT_EQ(fakes->purchases->purchasesInFlight.back(), "com.orvanta.kesmarilo.pack2");
}

TEST_F(StoreTest, TheDealShowsThePriceKeptForItsProduct) {
  Ready();
  auto deal = [&](const std::string& name) {
    store->DealsListing();
    http.Succeed(http.requests.back().id,
                 Encrypt(R"({"status":"success","response":[{"package_name":")" + name +
                         R"(","productid_android":")" + name +
                         R"(","chips":"300000","forcesideshow":"7"}]})"));
    Frames(1);
  };
  deal("com.orvanta.kesmarilo.deal2_vip");
  EXPECT_TRUE(IsOpen(store->dealsPanelGO));
  EXPECT_EQ(store->dealsPriceText->text, "\u20b980.00");
  EXPECT_EQ(store->buyDeals.packageID, "com.orvanta.kesmarilo.deal2_vip");
  // The deal bought in the menu is credited through the deal endpoint.
  scenes.LoadImmediately("MainMenuScene");
  // The click has to come from the listed deal, whose packageID was set by the answer above.
  ASSERT_TRUE(store->buyDeals.button->Click());
  ASSERT_EQ(fakes->purchases->purchasesInFlight.size(), 1u);
  fakes->purchases->CompletePurchase(kReceipt);
  Frames(1);
  ASSERT_EQ(Credits().size(), 1u);
  EXPECT_NE(Credits().back().url.find("/purchase_deal_chips"), std::string::npos);
  AnswerCredit(R"({"status":"success","response":[{"reward":"1","chips":"2","rewardForceSideShow":"3","forcesideshow":"4"}]})");
  // The answer carries 3 as the reward and 4 as the total, and the client takes the total, as it
  // does with chips.
  EXPECT_EQ(gm->localPlayerForceSideshow, 4);
  EXPECT_TRUE(IsOpen(store->dealPopup));

  store->dealsPriceText->text = "kept";
  // No price is known for this product, so the label keeps its earlier text. The marker set above
  // makes that visible.
  deal("com.orvanta.kesmarilo.deal9");
  EXPECT_EQ(store->dealsPriceText->text, "kept");
}

TEST_F(StoreTest, APackageBoughtInTheMenuShowsTheServersTotalAndMayMakeAVip) {
  Ready();
  scenes.LoadImmediately("MainMenuScene");
  // The store is given no pointer to this label. It has to find it by name in the active scene, so
  // renaming the element breaks the update.
  ViewElement& chips = scenes.ActiveScene()->Root().CreateChild("ProfileChipsText");
  Label& label = chips.AddComponent<Label>();
  gm->localPlayerChips = 1000;
  Buy();
  AnswerCredit(Credited("10000", "2000000", "1"));
  EXPECT_EQ(label.text, NumberFormat::FormatNumberOnTable(2000000));
  EXPECT_TRUE(gm->isVIP);
  // One popup at a time: the VIP news follows the purchase's.
  EXPECT_TRUE(IsOpen(store->inappPopup));
  EXPECT_FALSE(IsOpen(store->vipGO));
  // Clearing the flag is what closing the popup amounts to. The VIP popup opens at once, with no
  // frame run in between.
  store->inappPopup->GetComponent<Animator>()->SetBool("isopen", false);
  EXPECT_TRUE(IsOpen(store->vipGO));
}

}  // namespace
}  // namespace kp::test
