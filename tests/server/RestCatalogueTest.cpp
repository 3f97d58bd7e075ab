/*
 * Calls the REST endpoints of a running server and checks both the decrypted answers and the
 * ledger behind them. Requests go through the fixture's helpers, or through a bare fetch where the
 * target itself has to be malformed. Tests that need time to pass move the fixture's clock instead
 * of sleeping. A player has to log in before its balance can be read, and several tests close by
 * checking that no chips appeared or vanished.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "server/ServerFixture.h"
#include "server/rest/ReceiptVerifier.h"

namespace kp::server::test {
namespace {

class RestCatalogue : public ServerFixture {
 protected:
  // Dereferences the lookup unchecked, so the player must have an account already; the tests log a
  // player in before asking for its chips.
  std::int64_t Chips(const std::string& id) { return server->Ledger().Find(id)->chips; }

  // The transaction id goes into the outer record, the order id and the token, so receipts with
  // different ids share none of them. Passing a key other than the server's gives a receipt that
  // is well formed but wrongly signed.
  std::string Receipt(const std::string& transaction, const std::string& product,
                      const std::string& key) {
    StoreData r;
    r.Store = "GooglePlay";
    r.TransactionID = transaction;
    r.Payload.orderId = transaction;
    r.Payload.productId = product;
    r.Payload.purchaseTime = "1766400000";
    r.Payload.purchaseToken = "token-" + transaction;
    return ReceiptVerifier::Sign(r, key);
  }
  // The player data is encrypted first and escaped afterwards: cipher text and receipt can both
  // hold characters such as + or & that would change meaning in a form body. Nothing here needs
  // the account to exist, so a form can be built before its player logs in.
  std::string BuyForm(const std::string& playerId, const std::string& product,
                      const std::string& receipt) {
    auto data = server->Cipher().Encrypt(R"({"playerId":")" + playerId + R"(","package_name":")" +
                                         product + R"(","amount":"₹ 99.00"})");
    return "playerData=" + Escape(data) + "&order_id=" + Escape(receipt);
  }
};

TEST_F(RestCatalogue, StartUpEndpointsAnswer) {
  Answer version(Call("getVersion"));
  EXPECT_EQ(version.Status(), "success");
  EXPECT_EQ(version.Field("version"), "1.0");

  EXPECT_NE(Answer(Call("getMmode")).Status(), "success") << "maintenance is off";

  Answer images(Call("getGameImages"));
  ASSERT_EQ(images.Status(), "success");
  // The pictures are numbered from 0, so the last of the 24 is 23. That is why the bad input test
  // uses 24 as the first number out of range.
  ASSERT_EQ(images["response"].Count(), 24u);
  auto url = std::string(images["response"][23]["image_url"].AsString());
  EXPECT_EQ(images["response"][23]["image_key"].AsString(), "profile_image_23");
  auto picture = Fetch(url, Ca());
  EXPECT_EQ(picture.status, 200) << url;
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");

  Answer packages(Call("packageListing"));
  // Package ids count from 1 while the list counts from 0, so index 10 holds pack11.
  ASSERT_EQ(packages["response"].Count(), 11u);
  EXPECT_EQ(packages["response"][10]["productid_android"].AsString(),
            "com.orvanta.kesmarilo.pack11");
}

TEST_F(RestCatalogue, LoginMakesTheAccountOnceAndReportsIt) {
  Answer first(Login("guest-1"));
  ASSERT_EQ(first.Status(), "success");
  EXPECT_EQ(first.Field("chips"), "100000");
  EXPECT_EQ(first.Field("facebook"), "false");
  EXPECT_EQ(first.Field("tempname"), "-1");
  EXPECT_EQ(first.Field("vip"), "0");
  EXPECT_EQ(first.Field("lastbonus"), "0.0");
  EXPECT_EQ(first["response"]["slotRewards"]["slotTrail"].AsString(), "50");
  EXPECT_EQ(first.Field("tbid"), "") << "not seated anywhere";
  // Taking chips between the two logins makes a second sign-up visible: a balance given afresh
  // would read 100000 again instead of 99500.
  server->Ledger().Debit("guest-1", 500, "boot");
  Answer again(Login("guest-1"));
  EXPECT_EQ(again.Field("uid"), first.Field("uid"));
  EXPECT_EQ(again.Field("chips"), "99500");
  Answer multi(Call("checkUserMultiLogin", R"({"playerId":"guest-1"})"));
  EXPECT_EQ(multi.Field("deviceId"), "guest-1");
}

// The name is kept to 64 bytes; a name of Devanagari letters (three bytes each) longer than
// that loses whole letters, never half of one, in the account and in the answer.
TEST_F(RestCatalogue, ALongNameIsCutBetweenLetters) {
  // 22 letters of three bytes make 66 bytes. The limit of 64 falls inside the last letter, so the
  // cut goes back to 63 bytes, which is 21 whole letters.
  std::string letters;
  for (int i = 0; i < 22; ++i) letters += "\u0915";
  Answer login(Login(letters));
  ASSERT_EQ(login.Status(), "success");
  EXPECT_EQ(login.Field("name"), letters.substr(0, 63));
  EXPECT_EQ(server->Ledger().FindProfile(letters)->account.name, letters.substr(0, 63));
}

TEST_F(RestCatalogue, BadInputIsRefusedAndChangesNothing) {
  Login("p");
  // Valid player data, reused below where something other than the JSON has to be the reason for
  // the refusal: the wrong key, or GET for a purchase.
  const std::string id = R"({"playerId":"p"})";
  struct Case {
    const char* what;
    std::string target;
  } cases[] = {
      {"unknown endpoint", "/tapBonus"},
      {"id that is not Base64", "/dailyReward?id=***"},
      {"id under another key", "/dailyReward?id=" +
                                   EncDec("0123456789abcdef0123456789abcdef", "0123456789abcdef")
                                       .Encrypt(id)},
      {"id that is not JSON", "/dailyReward?id=" + server->Cipher().Encrypt("not json")},
      {"id that is a JSON array", "/dailyReward?id=" + server->Cipher().Encrypt("[1]")},
      {"no id", "/dailyReward"},
      {"unknown player", "/dailyReward?id=" + server->Cipher().Encrypt(R"({"playerId":"q"})")},
      {"login without player", "/onUserLogin?id=" + server->Cipher().Encrypt(R"({"deviceId":"d"})")},
      {"stake of text", "/getSlots?id=" +
                            server->Cipher().Encrypt(R"({"playerId":"p","amount":"12abc"})")},
      {"negative stake", "/getSlots?id=" +
                             server->Cipher().Encrypt(R"({"playerId":"p","amount":"-100"})")},
      {"stake above the chips", "/getSlots?id=" + server->Cipher().Encrypt(
                                                     R"({"playerId":"p","amount":"100001"})")},
      {"picture out of range", "/nameSelector?id=" + server->Cipher().Encrypt(
                                                         R"({"playerId":"p","profile":"24"})")},
      {"VIP details of a non-VIP", "/updatevipdetails?id=" +
                                       server->Cipher().Encrypt(
                                           R"({"playerId":"p","mobile":"1","email":"a@b"})")},
      {"purchase by GET", "/purchase_chips?id=" + server->Cipher().Encrypt(id)},
      {"table search without amount", "/findTable?id=" + server->Cipher().Encrypt(
                                                             R"({"playerId":"p","type":"limit"})")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fetched directly because the targets carry their own, partly broken, id. The cookie is p's,
    // so a request is not turned away merely for having no session.
    auto r = Fetch(server->BaseUrl() + c.target, Ca(), nullptr, false, CookieOf("p"));
    ASSERT_EQ(r.error, "");
    // Refusals are encrypted like any other answer, even the one for an unknown endpoint, so each
    // body must decrypt with the server's cipher.
    Answer answer(server->Cipher().Decrypt(r.body));
    EXPECT_NE(answer.Status(), "success");
    EXPECT_EQ(Chips("p"), 100000);
  }
  // The refused picture 24 has not replaced the initial -1.
  EXPECT_EQ(server->Ledger().Find("p")->profile, "-1");
  ExpectConserved();
}

TEST_F(RestCatalogue, DailyBonusOnceEveryInterval) {
  Login("p");
  const std::string id = R"({"playerId":"p"})";
  Answer first(Call("dailyReward", id));
  ASSERT_EQ(first.Status(), "success");
  EXPECT_EQ(first.Field("reward"), "5000");
  EXPECT_EQ(first.Field("forcesideshow"), "2");

  // The bonus interval is 14400 s, so a claim after 3600.5 s leaves 10799.5 s to wait. The login
  // answer reports the same remainder as lastbonus.
  now = now + 3600.5;
  Answer early(Call("dailyReward", id));
  EXPECT_EQ(early.Status(), "error");
  EXPECT_EQ(early.Field("timediff"), "10799.5");
  EXPECT_EQ(Answer(Login("p")).Field("lastbonus"), "10799.5");

  // Now exactly 14400 s have passed since the first claim. The claim succeeds only if the refused
  // one in between did not start the wait again. Two bonuses of 5000 bring 100000 to 110000.
  now = now + 10799.5;
  EXPECT_EQ(Answer(Call("dailyReward", id)).Status(), "success");
  EXPECT_EQ(Chips("p"), 110000);
  ExpectConserved();
}

TEST_F(RestCatalogue, PurchaseCreditsAVerifiedReceiptOnce) {
  Login("p");
  const auto key = server->Files().receiptKey;
  const std::string pack = "com.orvanta.kesmarilo.pack7";  // 1,000,000 chips: makes a VIP
  auto receipt = Receipt("GPA.1", pack, key);

  Answer bought(Post("purchase_chips", BuyForm("p", pack, receipt), "p"));
  ASSERT_EQ(bought.Status(), "success") << bought["popupMessageBody"].AsString();
  EXPECT_EQ(bought["response"][0]["reward"].AsString(), "1000000");
  EXPECT_EQ(bought["response"][0]["chips"].AsString(), "1100000");
  EXPECT_EQ(bought["response"][0]["newVip"].AsString(), "1");

  // Changes the product inside the signed text and leaves the signature as it was. The form sent
  // with it names pack9 too, so the form and the edited receipt agree on the product.
  auto forged = receipt;
  forged.replace(forged.find("pack7"), 5, "pack9");
  // The last field names the player whose session sends the form. It is p unless a case says
  // otherwise, as the replay for q does.
  struct Case {
    const char* what;
    std::string endpoint, form;
    std::string as = "p";
  } refused[] = {
      {"replayed receipt", "purchase_chips", BuyForm("p", pack, receipt)},
      {"replayed for another player", "purchase_chips", BuyForm("q", pack, receipt), "q"},
      {"receipt edited after signing", "purchase_chips",
       BuyForm("p", "com.orvanta.kesmarilo.pack9", forged)},
      {"receipt signed with another key", "purchase_chips",
       BuyForm("p", pack, Receipt("GPA.2", pack, std::string(32, 'k')))},
      {"receipt for another product", "purchase_chips",
       BuyForm("p", "com.orvanta.kesmarilo.pack11", Receipt("GPA.3", pack, key))},
      {"package bought as a deal", "purchase_deal_chips", BuyForm("p", pack, Receipt("GPA.4", pack, key))},
      {"receipt that is not JSON", "purchase_chips", BuyForm("p", pack, "{{{")},
      {"no receipt", "purchase_chips", "playerData=" + Escape(server->Cipher().Encrypt("{}"))},
      {"player data under no cipher", "purchase_chips",
       "playerData=abc&order_id=" + Escape(Receipt("GPA.5", pack, key))},
  };
  // The loop reads q's balance after each case, and one case posts as q, so q needs its account
  // and session before the loop starts.
  Login("q");
  for (auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Answer(Post(c.endpoint, c.form, c.as)).Status(), "success");
    // Stays at the 100000 of the login plus the one credited pack of 1000000, whichever case ran.
    EXPECT_EQ(Chips("p"), 1100000);
    EXPECT_EQ(Chips("q"), 100000);
  }

  // A deal goes through its own endpoint, which refused an ordinary package above. The answer
  // gives both the reward and the new balance: 15 force side shows on top of the 5 that q had make
  // 20.
  const std::string deal = "com.orvanta.kesmarilo.deal2";
  Answer dealt(Post("purchase_deal_chips", BuyForm("q", deal, Receipt("GPA.6", deal, key)), "q"));
  ASSERT_EQ(dealt.Status(), "success");
  EXPECT_EQ(dealt["response"][0]["rewardForceSideShow"].AsString(), "15");
  EXPECT_EQ(dealt["response"][0]["forcesideshow"].AsString(), "20");
  ExpectConserved();
}

TEST_F(RestCatalogue, SlotsSpinMovesTheStakeAndTheWinTogether) {
  Login("p");
  std::int64_t chips = 100000;
  // 30 spins at 1000 cost at most 30000 of the 100000 chips, so even a run of nothing but losses
  // cannot end in a refusal.
  for (int spin = 0; spin < 30; ++spin) {
    Answer a(Call("getSlots", R"({"playerId":"p","amount":"1000"})"));
    ASSERT_EQ(a["response"]["cards"].Count(), 3u);
    auto win = std::stoll(a.Field("winAmount"));
    // A losing spin is still a settled one: its status is "lose", its rank is empty and the stake
    // is gone.
    EXPECT_EQ(a.Status(), win > 0 ? "success" : "lose");
    EXPECT_EQ(a.Field("rank").empty(), win == 0);
    // The stake is taken on a win too: a win of 3000 adds 2000 to the balance, and a loss takes
    // 1000. Each answer is compared with this running sum, so an error shows at the spin that made
    // it.
    chips += win - 1000;
    EXPECT_EQ(a.Field("chips"), std::to_string(chips));
  }
  EXPECT_EQ(Chips("p"), chips);
  ExpectConserved();
}

TEST_F(RestCatalogue, ProfileChoicesAndVipDetailsAreKept) {
  Login("p");
  Answer chosen(Call("nameSelector", R"({"playerId":"p","profile":"0","tempname":"Raja"})"));
  ASSERT_EQ(chosen.Status(), "success");
  EXPECT_EQ(chosen.Field("profile"), "0");
  EXPECT_EQ(chosen.Field("tempname"), "Raja");
  // A request without a tempname leaves the stored name alone, and -1 is accepted as a picture
  // although it is below the numbered ones: it is the value a new account starts with.
  Answer pictureOnly(Call("nameSelector", R"({"playerId":"p","profile":"-1"})"));
  EXPECT_EQ(pictureOnly.Field("tempname"), "Raja");
  EXPECT_EQ(pictureOnly.Field("profile"), "-1");

  const std::string details = R"({"playerId":"p","mobile":"9876543210","email":"a@b.in"})";
  EXPECT_NE(Answer(Call("updatevipdetails", details)).Status(), "success") << "not a VIP";
  // Credits a purchase straight in the ledger, without a receipt. It makes p a VIP, so the details
  // refused just above are accepted further down.
  server->Ledger().CreditPurchase({"o", "p", "x", 1, 0, 1});
  EXPECT_NE(Answer(Call("updatevipdetails", R"({"playerId":"p","mobile":"","email":"a@b"})")).Status(),
            "success");
  // The refused details must not have set the flag that login reports; it turns to 1 only after
  // the complete ones are stored.
  EXPECT_EQ(Answer(Login("p")).Field("vipDetail"), "0");
  EXPECT_EQ(Answer(Call("updatevipdetails", details)).Status(), "success");
  Answer login(Login("p"));
  EXPECT_EQ(login.Field("vipDetail"), "1");
  EXPECT_EQ(login.Field("vip"), "1");
  EXPECT_EQ(login.Field("tempname"), "Raja");
}

TEST_F(RestCatalogue, RestartKeepsEveryAccountAndTheKeys) {
  Login("a");
  Login("b");
  Call("dailyReward", R"({"playerId":"a"})");
  Call("getSlots", R"({"playerId":"b","amount":"5000"})");
  // The balances are read from the ledger after the claim and the spin, so the test need not know
  // whether the spin won.
  auto chipsA = Chips("a"), chipsB = Chips("b");
  auto uidB = Answer(Login("b")).Field("uid");
  // A copy, taken before the restart, so that the check below compares the old server's key with
  // the one the new server loaded.
  auto key = server->Files().cipherKey;
  RestartServer();
  EXPECT_EQ(server->Files().cipherKey, key);
  Answer b(Login("b"));
  EXPECT_EQ(b.Field("uid"), uidB);
  EXPECT_EQ(b.Field("chips"), std::to_string(chipsB));
  EXPECT_EQ(Answer(Login("a")).Field("chips"), std::to_string(chipsA));
  // The clock has not moved since the first claim, so the whole interval is still to run.
  EXPECT_EQ(Answer(Call("dailyReward", R"({"playerId":"a"})")).Status(), "error")
      << "the claim time survives a restart";
  ExpectConserved();
}

TEST_F(RestCatalogue, PictureFolderServesNothingOutsideIt) {
  auto images = server->Files().imagesFolder;
  // The link lies inside the picture folder but leads to the cipher folder. Its path has no dots
  // to catch, so the server has to look at where a path really ends up. The other targets try
  // plain dots, encoded dots, an absolute path behind a double slash, and a folder instead of a
  // file.
  std::filesystem::create_symlink(folder.path() / "cipher", images / "leak");
  for (auto target : {"/velden-images/../cipher/key.txt", "/velden-images/%2e%2e/cipher/key.txt",
                      "/velden-images/leak/key.txt", "/velden-images//etc/passwd",
                      "/velden-images/Android"}) {
    auto r = Fetch(server->BaseUrl() + target, Ca(), nullptr, true);
    EXPECT_EQ(r.status, 404) << target;
    // The status alone would not show a key that slipped into the body of an error answer.
    EXPECT_EQ(r.body.find(server->Files().cipherKey), std::string::npos) << target;
  }
  // A real picture is still served, so the 404s above do not come from a folder that serves
  // nothing at all.
  EXPECT_EQ(Fetch(server->BaseUrl() + "/velden-images/Android/emoji_3", Ca()).status, 200);
}

class RestRefusals : public ServerFixture {
 protected:
  // The fixture's settings come first, so that they cannot overwrite the ones this class changes.
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.blockedPlayers = {"banned"};
    c.deviceLimit = 2;
    c.maintenance = true;
    c.maintenanceSeconds = 3725;
  }
};

TEST_F(RestRefusals, LoginRefusalsAndMaintenance) {
  Answer blocked(Login("banned"));
  EXPECT_EQ(blocked.Status(), "error");
  EXPECT_EQ(blocked["popupMessageTitle"].AsString(), "block");
  // The block is applied before the sign-up, so a refused player leaves no account behind.
  EXPECT_FALSE(server->Ledger().Find("banned"));

  // Two devices fill the limit of 2. A third is refused, while the first can still log in because
  // it adds no device. Maintenance is on all the while and does not stop these logins.
  EXPECT_EQ(Answer(SocialLogin("p", "d1")).Status(), "success");
  EXPECT_EQ(Answer(SocialLogin("p", "d2")).Status(), "success");
  Answer third(SocialLogin("p", "d3"));
  EXPECT_EQ(third["responseMessage"].AsString(), "deviceLimit");
  EXPECT_EQ(Answer(SocialLogin("p", "d1")).Status(), "success") << "a known device stays welcome";

  // The remaining time runs down with the clock: 3725 - 25 = 3700.
  now = now + 25;
  Answer maintenance(Call("getMmode"));
  EXPECT_EQ(maintenance.Status(), "success");
  EXPECT_EQ(maintenance.Field("seconds"), "3700.0");
}

}  // namespace
}  // namespace kp::server::test
