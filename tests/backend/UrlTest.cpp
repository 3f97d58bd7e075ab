/*
 * Checks how requests are addressed, encrypted, answered and failed, how player names are
 * shortened for others, and which deployment settings are accepted. In the request tests a call
 * through url leaves a record in the fake HTTP client, the test completes it by its id, and the
 * next frame brings the decrypted answer to the handler. The name and settings tests need no
 * network and run mostly as tables of cases. Deployment settings are tested twice, once by
 * changing a valid set and once by reading TOML text.
 */
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "backend/LoadingCanvas.h"
#include "wire/PlayerData.h"

namespace kp::test {
namespace {

using UrlTest = BackendFixture;

TEST_F(UrlTest, AddressesOfRequestsAndAssets) {
  // An empty record and no record give the same address, with no "?id=" at the end.
  EXPECT_EQ(url->CALLAPI("getVersion", ""), "https://game.test:8443/getVersion");
  EXPECT_EQ(url->CALLAPI("getVersion"), "https://game.test:8443/getVersion");
  EXPECT_EQ(url->ASSET_BUNDLE_URL, "https://game.test/velden-images/");
  // The two Android folders differ only in the port: AssetBundleURL leaves it out and
  // BundleFolderURL has it.
  EXPECT_EQ(url->AssetBundleURL(), "https://game.test/velden-images/Android/");
  EXPECT_EQ(url->BundleFolderURL(), "https://game.test:8443/velden-images/Android/");
}

TEST_F(UrlTest, TheEncryptedRecordTravelsRawInTheQuery) {
  // Find a record whose cipher text holds a '+', the character a form escape would change.
  std::string json, cipher;
  // The cipher text starts empty, so the loop runs at least once; each round changes the player id
  // and with it the cipher text. The bound of 1000 turns an endless search into a failed test.
  for (int i = 0; cipher.find('+') == std::string::npos; ++i) {
    ASSERT_LT(i, 1000);
    json = R"({"playerId":")" + std::to_string(i) + R"("})";
    cipher = Encrypt(json);
  }
  // The comparison works only because encrypting the same text twice gives the same cipher text.
  // An escaped '+' would appear as %2B and fail here.
  EXPECT_EQ(url->CALLAPI("tableList", json), "https://game.test:8443/tableList?id=" + cipher);
}

// One name with the text others should see. A tempname of "-1" means that none is set, while an
// empty one counts as a real value and gives an empty result for a social player.
struct TrimCase {
  const char* name;
  bool facebook;
  const char* tempname;
  const char* forOthers;
};

class TrimNameForOthersTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimNameForOthersTest, ShowsTheRightName) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(URL::TrimNameForOthers(c.name, c.facebook, c.tempname), c.forOthers);
  // The sideshow variant takes the login kind as text, "1" or "0", and must agree with the first
  // function in each case.
  EXPECT_EQ(URL::TrimNameForSideshow(c.name, c.facebook ? "1" : "0", c.tempname), c.forOthers);
}

// For a guest, the blanks around the name are dropped and three characters kept behind the prefix:
// "  Rakesh  " gives KSM_Rak and "Ab" stays whole. A blank name gives no prefix either, and a
// guest's tempname is ignored. A social player's name is cut at the first blank or tab without
// trimming first, so " Rakesh" gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, TrimNameForOthersTest,
    testing::Values(TrimCase{"  Rakesh  ", false, "-1", "KSM_Rak"},
                    TrimCase{"Ab", false, "-1", "KSM_Ab"},
                    TrimCase{"", false, "-1", ""},
                    TrimCase{" \t ", false, "-1", ""},
                    TrimCase{"Rakesh Kumar", false, "Raja", "KSM_Rak"},
                    // Three characters, not three bytes: a name is never cut inside a letter.
                    TrimCase{"\u0930\u093e\u0915\u0947\u0936", false, "-1",
                             "KSM_\u0930\u093e\u0915"},
                    TrimCase{"Rakesh Kumar", true, "-1", "Rakesh"},
                    TrimCase{"Rakesh\tKumar", true, "-1", "Rakesh"},
                    TrimCase{" Rakesh", true, "-1", ""},
                    TrimCase{"Rakesh Kumar", true, "Raja", "Raja"},
                    TrimCase{"Rakesh Kumar", true, "", ""}));

TEST_F(UrlTest, TrimNameFollowsTheLoginKindAndSideshowCountsOnlyOne) {
  EXPECT_EQ(url->TrimName("  Rakesh  "), "KSM_Rak");
  gm->isFacebookLogin = true;
  // For a social player TrimName hands the name back untouched, outer blanks included.
  EXPECT_EQ(url->TrimName("  Rakesh  "), "  Rakesh  ");
  // Only the text "1" marks a social player here, so "true" falls back to the guest rule.
  EXPECT_EQ(URL::TrimNameForSideshow("Rakesh Kumar", "true", "-1"), "KSM_Rak");
}

TEST_F(UrlTest, DebugLinesOnlyWhileDebugging) {
  // Relies on the fixture leaving isDebuging on; the flag is read at each call, so clearing it
  // stops the second line.
  url->DebugPrint("one");
  gm->isDebuging = false;
  url->DebugPrint("two");
  EXPECT_EQ(debugLines, std::vector<std::string>{"one"});
}

TEST_F(UrlTest, AnswerIsDecryptedLoggedWithItsTagAndMapped) {
  PlayerData seen;
  int answers = 0;
  URL::RequestOptions options;
  // The tag is put directly before the decrypted text, so the blank that separates them has to be
  // part of the tag.
  options.logTag = "VERSION_CHECK ";
  url->GetRecord<PlayerData>(url->VERSION_CHECK, "", [&](const PlayerData& d) {
    seen = d;
    ++answers;
  }, options);
  ASSERT_EQ(http.Last().url, "https://game.test:8443/getVersion");
  const std::string answer = R"({"status":"success","response":{"version":"1.2"}})";
  http.Succeed(http.Last().id, Encrypt(answer));
  Frames(1);
  ASSERT_EQ(answers, 1);
  EXPECT_TRUE(seen.IsSuccess());
  EXPECT_EQ(seen.response.version, "1.2");
  EXPECT_TRUE(Logged("VERSION_CHECK " + answer));
  EXPECT_TRUE(fakes->toast->shown.empty());
}

// A refusal is a normal answer for the transport: the handler gets it and no toast appears.
// Callers therefore have to look at the status themselves before they use the response.
TEST_F(UrlTest, ARefusalReachesTheCallerWithTheServersMessage) {
  PlayerData seen;
  url->GetRecord<PlayerData>(url->DAILY_REWARD_API, R"({"playerId":"p1"})",
                             [&](const PlayerData& d) { seen = d; });
  const auto& request = http.Last();
  EXPECT_EQ(request.url, url->CALLAPI("dailyReward", R"({"playerId":"p1"})"));
  http.Succeed(request.id, Encrypt(R"({"status":"error","popupMessageBody":"Come back later",)"
                                   R"("response":{"timediff":"120.5"}})"));
  Frames(1);
  EXPECT_EQ(seen.status, "error");
  EXPECT_EQ(seen.popupMessageBody, "Come back later");
  EXPECT_EQ(seen.response.timediff, "120.5");
  EXPECT_TRUE(fakes->toast->shown.empty());
}

// A way of handling failure, with the toast and overlay state it should lead to.
struct FailureCase {
  URL::OnFailure onFailure;
  bool toast;
  bool overlayHidden;
};

// The fixture already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TransportFailureTest : public BackendFixture,
                             public testing::WithParamInterface<FailureCase> {};

TEST_P(TransportFailureTest, ToastsAndHidesTheOverlayAsTheFlowAsks) {
  const FailureCase& c = GetParam();
  // The overlay is shown first, as otherwise a hidden overlay would prove nothing.
  gm->loadingCanvas->LoadingState(true, false);
  bool answered = false;
  int failures = 0;
  URL::RequestOptions options;
  options.onFailure = c.onFailure;
  options.failed = [&](const HttpResult&) { ++failures; };
  url->Get(url->FIND_TABLE, R"({"playerId":"p1"})", [&](const std::string&) { answered = true; },
           options);
  http.Fail(http.Last().id, "connection refused");
  Frames(1);
  EXPECT_FALSE(answered);
  // The failed callback runs once in each mode, Ignore included: the mode decides only what the
  // player sees.
  EXPECT_EQ(failures, 1);
  if (c.toast)
    EXPECT_EQ(fakes->toast->shown,
              (std::vector<FakeToast::Shown>{{"Oh Snap! Something went wrong :(", 3}}));
  else
    EXPECT_TRUE(fakes->toast->shown.empty());
  EXPECT_EQ(gm->loadingCanvas->IsShown(), !c.overlayHidden);
}

INSTANTIATE_TEST_SUITE_P(Flows, TransportFailureTest,
                         testing::Values(FailureCase{URL::OnFailure::ToastAndHideLoading, true, true},
                                         FailureCase{URL::OnFailure::Toast, true, false},
                                         FailureCase{URL::OnFailure::Ignore, false, false}));

// The request itself succeeds, but its body is not cipher text. The handler is skipped, and the
// toast for failed requests does not appear either.
TEST_F(UrlTest, AnAnswerThatDoesNotDecryptChangesNothing) {
  bool answered = false;
  url->Get(url->TABLE_LIST, "", [&](const std::string&) { answered = true; });
  http.Succeed(http.Last().id, "<html>502 Bad Gateway</html>");
  Frames(1);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(fakes->toast->shown.empty());
}

// Two requests are open at once and both answers arrive in the same frame. The exception from the
// first handler must not keep the second answer from its own handler.
TEST_F(UrlTest, AHandlerThatThrowsEndsOnlyItsOwnAnswer) {
  int second = 0;
  url->Get(url->SLOTS, "", [](const std::string&) { throw std::invalid_argument("stoll"); });
  // The id is kept now because the next Get makes Last name the second request.
  const auto first = http.Last().id;
  url->Get(url->SLOTS, "", [&](const std::string&) { ++second; });
  http.Succeed(first, Encrypt(R"({"status":"success"})"));
  http.Succeed(http.Last().id, Encrypt(R"({"status":"success"})"));
  Frames(1);
  EXPECT_EQ(second, 1);
}

// One change to working settings. The change is a plain function pointer, so its lambdas cannot
// capture anything; the description also becomes the test's name.
struct DeploymentCase {
  const char* what;
  void (*change)(DeploymentSettings&);
  bool valid;
};

class DeploymentTest : public testing::TestWithParam<DeploymentCase> {};

TEST_P(DeploymentTest, StartUpRefusesSettingsThatCannotWork) {
  // Starts from settings that pass and makes only the one change, so a refusal can be traced to
  // it.
  DeploymentSettings d = TestDeployment();
  GetParam().change(d);
  if (GetParam().valid)
    EXPECT_NO_THROW(d.Validate());
  else
    EXPECT_THROW(d.Validate(), DeploymentError);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeploymentTest,
    testing::Values(
        DeploymentCase{"as made", [](DeploymentSettings&) {}, true},
        DeploymentCase{"key of 31", [](DeploymentSettings& d) { d.cipherKey.pop_back(); }, false},
        DeploymentCase{"key of 33", [](DeploymentSettings& d) { d.cipherKey += "x"; }, false},
        DeploymentCase{"IV of 17", [](DeploymentSettings& d) { d.cipherIv += "x"; }, false},
        DeploymentCase{"no address", [](DeploymentSettings& d) { d.serverBaseAddress.clear(); }, false},
        DeploymentCase{"plain http", [](DeploymentSettings& d) { d.serverBaseAddress = "http://game.test"; }, false},
        DeploymentCase{"trailing slash", [](DeploymentSettings& d) { d.serverBaseAddress += "/"; }, false},
        DeploymentCase{"port 0", [](DeploymentSettings& d) { d.port = "0"; }, false},
        DeploymentCase{"port text", [](DeploymentSettings& d) { d.port = "84a3"; }, false},
        DeploymentCase{"script page", [](DeploymentSettings& d) { d.webSite = "javascript:x"; }, false},
        DeploymentCase{"web pages", [](DeploymentSettings& d) {
          d.webSite = "https://site.test/";
          d.storePage = "https://store.test/details";
        }, true},
        DeploymentCase{"store service", [](DeploymentSettings& d) { d.storeService = "https://pay.test/v1/"; }, true},
        DeploymentCase{"plain http store", [](DeploymentSettings& d) { d.storeService = "http://pay.test/"; }, false},
        DeploymentCase{"store without slash", [](DeploymentSettings& d) { d.storeService = "https://pay.test/v1"; }, false},
        DeploymentCase{"social provider", [](DeploymentSettings& d) {
          d.socialSignIn = "https://id.test/authorize";
          d.socialToken = "https://id.test/token";
        }, true},
        DeploymentCase{"plain http token", [](DeploymentSettings& d) { d.socialToken = "http://id.test/token"; }, false},
        DeploymentCase{"plain http graph", [](DeploymentSettings& d) { d.socialGraph = "http://id.test/graph"; }, false}),
    [](const testing::TestParamInfo<DeploymentCase>& info) {
      // gtest accepts only letters, digits and underscores in a test name, so "key of 31" becomes
      // key_of_31. Names must stay unique after this change. The cast is needed because isalnum is
      // undefined for negative char values.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace kp::test

namespace kp::test {
namespace {

TEST(DeploymentTomlTest, ReadsItsOwnTableAndLeavesTheRest) {
  DeploymentSettings d;
  // Set before reading and absent from the text, to show that a missing key keeps the value it
  // had.
  d.supportMail = "kept@example.org";
  d.ReadToml(R"(
[window]
width = 1280
[deployment]
server = "https://play.example.org"
port = 9443
cipher_key = "0123456789abcdef0123456789abcdef"
cipher_iv = "fedcba9876543210"
store_page = "https://store.example.org/details"
app_package_id = "com.example.game"
)", "game.toml");
  EXPECT_EQ(d.serverBaseAddress, "https://play.example.org");
  // The TOML value is the integer 9443, while the setting holds it as text.
  EXPECT_EQ(d.port, "9443");
  EXPECT_EQ(d.supportMail, "kept@example.org");
  // The package id is added to the store page as its id parameter.
  EXPECT_EQ(d.StoreAddress(), "https://store.example.org/details?id=com.example.game");
  // With no store service in the text, the address is built from the server and port; the token
  // address below is built the same way.
  EXPECT_EQ(d.StoreService(), "https://play.example.org:9443/store/") << "the game server's own";
  EXPECT_EQ(d.SocialToken(), "https://play.example.org:9443/oauth/token") << "the game server's own";
  EXPECT_NO_THROW(d.Validate());
}

struct BadTomlCase {
  const char* text;
  const char* mentions;
};

// Feeds faulty texts to ReadToml. The error must come from reading itself, as Validate is not
// called.
class BadDeploymentTomlTest : public testing::TestWithParam<BadTomlCase> {};

TEST_P(BadDeploymentTomlTest, IsAClearErrorNamingTheFileAndLine) {
  DeploymentSettings d;
  try {
    d.ReadToml(GetParam().text, "game.toml");
    FAIL() << "accepted " << GetParam().text;
  } catch (const DeploymentError& e) {
    const std::string message = e.what();
    // The colon after the file name is where the position begins, so the message has to say more
    // than which file it was.
    EXPECT_NE(message.find("game.toml:"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().mentions), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadDeploymentTomlTest,
    testing::Values(BadTomlCase{"[deployment]\nsever = \"https://x\"\n", "sever"},
                    BadTomlCase{"[deployment]\ncipher_key = 12\n", "cipher_key"},
                    BadTomlCase{"[deployment]\nport = 1.5\n", "port"},
                    BadTomlCase{"[deployment\nserver = \"https://x\"\n", "game.toml:1"}));

}  // namespace
}  // namespace kp::test
