/*
 * Runs the login flow against fakes: a test starts a login, reads the encrypted request held by
 * the fake HTTP client, answers it with encrypted JSON, and checks the global state, the active
 * scene, toasts and alerts. AnswerLogin steps frames after the answer, so results are checked once
 * it returns. A guest login sends its request straight away, while a social login moves on only
 * when the test fires the fake network's login callback and then its graph callback. The last test
 * drives the settings button, which starts a social login or ends one.
 */
#include <gtest/gtest.h>

#include <string>

#include "BackendFixture.h"
#include "backend/CheckFacebookLoginButtonInSettingsPanel.h"
#include "backend/LoadLoginElements.h"
#include "backend/LoadingCanvas.h"
#include "backend/LoginManager.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Label.h"

namespace kp::test {
namespace {

// A printf format with two text slots, first the facebook flag and then the vip value. It has no
// outer braces, and its last brace closes slotRewards, so more fields can be added behind it.
// Numbers travel as quoted text, which the login has to convert.
constexpr const char* kProfile =
    R"("playerId":"p-1","name":"Asha","uid":"17","chips":"123456","forcesideshow":"4",)"
    R"("lastbonus":"12.5","facebook":"%s","tempname":"tmp","profile":"3","vipDetail":"2",)"
    R"("maxSlotChaalAmount":"900","vip":"%s","slotRewards":{"slotSeq":"s","slotPair":"p",)"
    R"("slotColor":"c","slotTrail":"t","slotPureSeq":"ps"})";

// Builds a successful answer. The seat text lands right behind the slotRewards object, so it must
// be empty or begin with a comma; the final two braces close the response and the whole record.
std::string Answer(const std::string& facebook = "false", const std::string& vip = "0",
                   const std::string& seat = "") {
  // Longer arguments would be cut by snprintf at 1023 characters and leave broken JSON, so keep
  // them short.
  char profile[1024];
  std::snprintf(profile, sizeof profile, kProfile, facebook.c_str(), vip.c_str());
  return std::string(R"({"status":"success","response":{)") + profile + seat + "}}";
}

// Gives each test a login manager made by the backend context, a support address, and a hidden
// element that stands in for the blocked-account popup. The element starts inactive so that a test
// can see the login switch it on.
class LoginManagerTest : public BackendFixture {
 protected:
  LoginManagerTest() : login(context.MakeLoginManager()) {
    deployment.supportMail = "help@game.test";
    blocked = &scenes.ActiveScene()->Root().CreateChild("Blocked");
    blocked->SetActive(false);
    login.openBlockIDGO = blocked->Ref();
  }

  // The request record of the last "onUserLogin", decrypted.
  JsonDocument SentLogin() {
    // The cipher text follows the prefix unescaped, so cutting the prefix off leaves exactly what
    // Decrypt needs.
    const std::string prefix = url->CALLAPI("onUserLogin") + "?id=";
    // The search runs from the newest request backwards, because some tests log in more than once
    // and want the latest record.
    for (auto it = http.requests.rbegin(); it != http.requests.rend(); ++it)
      if (it->url.starts_with(prefix))
        return JsonDocument::Parse(gm->security->Decrypt(it->url.substr(prefix.size())));
    // ADD_FAILURE does not leave the function, so an empty object is returned and the caller can
    // still run its lookups.
    ADD_FAILURE() << "no login was sent";
    return JsonDocument::Parse("{}");
  }

  // Answers the newest request whatever it is, so call it right after the login with no other
  // request in between. Two frames run before it returns, which lets the caller check the active
  // scene at once.
  void AnswerLogin(const std::string& json) {
    http.Succeed(http.Last().id, Encrypt(json));
    Frames(2);
  }

  LoginManager& login;
  // Belongs to the scene's tree, so a test that loads another scene has to create a new element
  // and hand its reference to the login again.
  ViewElement* blocked = nullptr;
};

TEST_F(LoginManagerTest, AGuestIsTheDeviceInEveryField) {
  login.GuestLoginCO();
  JsonDocument sent = SentLogin();
  const JsonValue r = sent.Root();
  // A guest has no account name or network id, so the device id fills all four fields.
  for (const char* field : {"playerId", "type", "name", "deviceId"})
    EXPECT_EQ(r[field].ScalarText(), "fake-device-0001") << field;
  EXPECT_EQ(r["type_facebook"].ScalarText(), "false");
  EXPECT_EQ(r["deviceType"].ScalarText(), "Android");
  EXPECT_EQ(r["notificationID"].ScalarText(), "123") << "no push id yet";
  EXPECT_TRUE(gm->loadingCanvas->IsShown());

  gm->pushNotificationID = "sub-9";
  // A social token is put in place on purpose: without one, the missing accessToken below would
  // prove nothing about the guest path.
  fakes->socialLogin->token = AccessToken{"fb-42", "token", {}};
  login.GuestLoginCO();
  EXPECT_EQ(SentLogin().Root()["notificationID"].ScalarText(), "sub-9");
  EXPECT_FALSE(SentLogin().Root().Has("accessToken")) << "a guest login carries no social token";
}

TEST_F(LoginManagerTest, AnAnswerFillsTheGlobalStateAndOpensTheMenu) {
  login.GuestLoginCO();
  AnswerLogin(Answer());
  EXPECT_EQ(gm->localPlayerID, "p-1");
  EXPECT_EQ(gm->localPlayerName, "Asha");
  EXPECT_EQ(gm->id, "17");
  // The answer holds the text "123456" and the state holds the number, so this also checks the
  // conversion.
  EXPECT_EQ(gm->localPlayerChips, 123456);
  EXPECT_EQ(gm->localPlayerForceSideshow, 4);
  EXPECT_FLOAT_EQ(gm->lastbonusTime, 12.5f);
  EXPECT_FALSE(gm->isFacebookLogin);
  EXPECT_EQ(gm->tempName, "tmp");
  EXPECT_EQ(gm->tempImage, "3");
  EXPECT_EQ(gm->VipDetails, 2);
  EXPECT_EQ(gm->maxSlotsChaalAmount, 900);
  // Joining the five values checks them together: s, p, c, t and ps give "spctps", and two swapped
  // fields would give another text.
  EXPECT_EQ(gm->slotSeq + gm->slotPair + gm->slotColor + gm->slotTrail + gm->slotPureSeq, "spctps");
  EXPECT_EQ(scenes.ActiveName(), "MainMenuScene");
  EXPECT_TRUE(gm->loadingCanvas->IsShown()) << "the next scene hides the overlay";
}

TEST_F(LoginManagerTest, ASeatedPlayerGoesBackToTheTableOnlyWithTheWholeAddress) {
  struct Case {
    const char* seat;
    const char* scene;
    const char* tbid;
  };
  // Only the first seat has every part filled. An empty proto or an empty tbid leads to the menu,
  // and the table id set before the login stays as it was.
  const Case cases[] = {
      {R"(,"tbid":"tb9","host":"h.test","port":"9000","proto":"wss")", "TableScene", "tb9"},
      {R"(,"tbid":"tb8","host":"h.test","port":"9000","proto":"")", "MainMenuScene", "old"},
      {R"(,"tbid":"","host":"h.test","port":"9000","proto":"wss")", "MainMenuScene", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seat);
    // Each case starts from the login screen, so a scene left by the case before cannot satisfy
    // the check.
    scenes.LoadImmediately("LoginScene");
    gm->tbid = "old";
    login.GuestLoginCO();
    AnswerLogin(Answer("false", "0", c.seat));
    EXPECT_EQ(scenes.ActiveName(), c.scene);
    EXPECT_EQ(gm->tbid, c.tbid);
  }
}

TEST_F(LoginManagerTest, VipIsTheNumberOne) {
  // "01" counts and "10" does not, so the text is compared as a number and not by its characters.
  for (const auto& [vip, isVip] : {std::pair{"1", true}, {"01", true}, {"0", false}, {"10", false}}) {
    login.GuestLoginCO();
    AnswerLogin(Answer("false", vip));
    EXPECT_EQ(gm->isVIP, isVip) << vip;
  }
}

TEST_F(LoginManagerTest, EachRefusalShowsItselfAndLeavesThePlayerOnTheLoginScreen) {
  struct Case {
    const char* title;
    const char* message;
    bool popup;
    std::size_t toasts, alerts;
  };
  // The first case carries the block title together with the deviceLimit message that raises an
  // alert in the third, yet only the popup may appear. The last case matches none of the special
  // kinds: nothing is shown, but the overlay still has to go away.
  const Case cases[] = {
      {"block", "deviceLimit", true, 0, 0},  // the first match wins
      {"otherlocation", "", false, 1, 0},
      {"Device Limit!", "deviceLimit", false, 0, 1},
      {"Oh Snap!", "invalid", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    scenes.LoadImmediately("LoginScene");
    // Loading the scene replaced the tree that held the old element, so the popup is built and
    // connected afresh for each case.
    blocked = &scenes.ActiveScene()->Root().CreateChild("Blocked");
    blocked->SetActive(false);
    login.openBlockIDGO = blocked->Ref();
    fakes->toast->shown.clear();
    fakes->alert->dialogs.clear();
    Seconds(4);  // past the toast guard
    login.GuestLoginCO();
    AnswerLogin(std::string(R"({"status":"error","popupMessageTitle":")") + c.title +
                R"(","responseMessage":")" + c.message + R"(","popupMessageBody":"Why not"})");
    EXPECT_EQ(blocked->ActiveSelf(), c.popup);
    // The size is asserted, not just expected, because the next lines read the first entry.
    ASSERT_EQ(fakes->toast->shown.size(), c.toasts);
    if (c.toasts) {
      EXPECT_EQ(fakes->toast->shown[0], (FakeToast::Shown{"Why not", 3}));
    }
    ASSERT_EQ(fakes->alert->dialogs.size(), c.alerts);
    if (c.alerts) {
      EXPECT_EQ(fakes->alert->dialogs[0].title, "Device Limit!");
    }
    EXPECT_FALSE(gm->loadingCanvas->IsShown());
    EXPECT_EQ(scenes.ActiveName(), "LoginScene");
  }
}

TEST_F(LoginManagerTest, AnAnswerWithABrokenNumberChangesNoScene) {
  scenes.LoadImmediately("LoginScene");
  login.GuestLoginCO();
  std::string answer = Answer();
  // Swaps the eight characters of "123456" with its quotes for "12x". The JSON stays well formed,
  // so what fails is the conversion to a number and not the parsing.
  answer.replace(answer.find("\"123456\""), 8, "\"12x\"");
  AnswerLogin(answer);
  EXPECT_EQ(scenes.ActiveName(), "LoginScene");
}

// Follows the whole social path in order: permissions, login callback, graph request for the name,
// login request, answer, and then a second visit to the login screen.
TEST_F(LoginManagerTest, ASocialLoginSendsTheNetworksIdAndNameAndIsRememberedForNextTime) {
  scenes.LoadImmediately("LoginScene");
  login.LoginWithFacebook();
  FakeSocialLogin& social = *fakes->socialLogin;
  EXPECT_EQ(social.requestedPermissions, (std::vector<std::string>{"public_profile", "email"}));
  // The token has to be there before the callback fires, because the player id and access token in
  // the login request come from it.
  social.token = AccessToken{"fb-42", "token", {"public_profile"}};
  social.pendingLogIn(SocialLoginResult{});
  ASSERT_EQ(social.graphRequests.size(), 1u);
  EXPECT_EQ(social.graphRequests[0].first, "/me?field=name");
  // The name arrives only with this graph answer, so the login request can be looked for only
  // after it.
  social.graphRequests[0].second(GraphResult{"", R"({"name":"Ravi"})", {}});
  JsonDocument sent = SentLogin();
  EXPECT_EQ(sent.Root()["playerId"].ScalarText(), "fb-42");
  EXPECT_EQ(sent.Root()["name"].ScalarText(), "Ravi");
  EXPECT_EQ(sent.Root()["type_facebook"].ScalarText(), "true");
  EXPECT_EQ(sent.Root()["deviceId"].ScalarText(), "fake-device-0001");
  EXPECT_EQ(sent.Root()["accessToken"].ScalarText(), "token") << "the server checks the id with it";
  // The capital letters are deliberate: "TRUE" must be read as true as well.
  AnswerLogin(Answer("TRUE"));
  EXPECT_TRUE(gm->isFacebookLogin);
  // This stored value is what carries the login kind over to the next visit, where the screen's
  // Begin acts on it.
  EXPECT_EQ(store.GetFloat("Facebook"), 1.f);

  scenes.LoadImmediately("LoginScene");
  LoadLoginElements& screen =
      scenes.ActiveScene()->Root().CreateChild("Login").AddComponent<LoadLoginElements>(context);
  // Drops the callback left from the first login, so a new one can only come from Begin.
  social.pendingLogIn = nullptr;
  screen.Begin();
  EXPECT_TRUE(social.pendingLogIn) << "a remembered player is logged in without a press";
}

// Covers both points where a social login can end early. In each the overlay must disappear, or
// the player could not press the button again.
TEST_F(LoginManagerTest, ACancelledOrNamelessSocialLoginLetsThePlayerTryAgain) {
  FakeSocialLogin& social = *fakes->socialLogin;
  login.LoginWithFacebook();
  social.pendingLogIn(SocialLoginResult{true, ""});
  EXPECT_EQ(fakes->toast->shown.back().message, "User cancelled login");
  EXPECT_FALSE(gm->loadingCanvas->IsShown());

  login.LoginWithFacebook();
  social.token = AccessToken{"fb-42", "token", {}};
  social.pendingLogIn(SocialLoginResult{});
  // Here the network login worked but the graph call returned an error, so there is no name to
  // send.
  social.graphRequests.back().second(GraphResult{"expired token", "", {}});
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  // Looks through all requests and not only the newest, so neither of the two attempts may have
  // sent a login.
  for (const auto& r : http.requests) EXPECT_EQ(r.url.find("onUserLogin"), std::string::npos);
}

TEST_F(LoginManagerTest, TheSupportMailNamesTheDevice) {
  // Everything in the subject is percent-encoded: a blank becomes %20 and the colon %3A, so the
  // device id "abc 1" ends as abc%201 and cannot break the address.
  EXPECT_EQ(LoginManager::SupportMailAddress("help@game.test", "abc 1"),
            "mailto:help@game.test?subject=Account%20Unblock%20Request%20-%20Device%20ID%20%3A%20abc%201&body=");
  // Takes the address from the deployment settings, which the fixture's constructor filled in.
  login.SendEmail();
  ASSERT_EQ(fakes->browser->opened.size(), 1u);
  EXPECT_TRUE(fakes->browser->opened[0].starts_with("mailto:help@game.test?subject="));
}

}  // namespace
}  // namespace kp::test

namespace kp::test {
namespace {

TEST_F(LoginManagerTest, TheSettingsButtonLogsAGuestInAndASocialPlayerOut) {
  scenes.LoadImmediately("MainMenuScene");
  // Starts from a remembered login, so the reset to 0 after the press is visible.
  store.SetFloat("Facebook", 1.f);
  ViewElement& e = scenes.ActiveScene()->Root().CreateChild("SettingsLogin");
  // The element stays off until its label is connected, because the button writes the label's text
  // when it becomes active.
  e.SetActive(false);
  Label& text = e.AddComponent<Label>();
  auto& button = e.AddComponent<CheckFacebookLoginButtonInSettingsPanel>(context);
  button.fbLoginText = &text;

  gm->isFacebookLogin = false;
  e.SetActive(true);
  EXPECT_EQ(text.text, "Login with Facebook");
  button.SettingsLogin();
  EXPECT_EQ(store.GetFloat("Facebook"), 0.f);
  EXPECT_TRUE(fakes->socialLogin->pendingLogIn) << "a guest starts a social login";

  gm->isFacebookLogin = true;
  // Switching the element off and on makes the button read the changed login kind again.
  e.SetActive(false);
  e.SetActive(true);
  EXPECT_EQ(text.text, "Logout with Facebook");
  // Counted just before the press, so earlier log-outs do not matter and the press must add
  // exactly one.
  const int logOuts = fakes->socialLogin->logOuts;
  button.SettingsLogin();
  Frames(1);
  EXPECT_EQ(scenes.ActiveName(), "LoginScene");
  EXPECT_EQ(fakes->socialLogin->logOuts, logOuts + 1);
}

}  // namespace
}  // namespace kp::test
