// The settings panel's links, mail, sharing and language switch; the name and picture selector
// and the VIP form.

#include <gtest/gtest.h>

#include "lobby/OpenClosePopup.h"
#include "lobby/OpenLink.h"
#include "lobby/SetLanguage.h"
#include "lobby/Settings.h"
#include "lobby/Sharing.h"
#include "lobby/SubmitVIPDetails.h"
#include "lobby/UpdateProfileData.h"
#include "platform/scene/Button.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Toggle.h"
#include "tests/lobby/LobbyFixture.h"

namespace kp::test {
namespace {

using SettingsAndProfileTest = LobbyFixture;

// Works the settings panel, the invitation, the profile selector, the VIP form and the login terms
// the way a player would, by clicking toggles and buttons or calling their handlers. What leaves
// the game is read back from the fakes: addresses opened, texts shared, dialogs shown and requests
// sent. Most tests build the menu first, because that also creates the settings panel, and the
// fakes' lists grow through a test, so later checks count on top of earlier ones.
TEST_F(SettingsAndProfileTest, EachLinkOpensItsAddressAndTheMailCarriesTheIdWithEscapedBlanks) {
  StartMenu();
  Settings& s = *gm->sCanvas;
  s.OpenAboutUsPage();
  s.OpenTermsPage();
  s.OpenRateUsPage();
  s.OpenFBLikeUsPage();
  s.SendEmail();
  EXPECT_EQ(fakes->browser->opened,
            (std::vector<std::string>{"https://games.example/about-us.html", "https://games.example/terms.html",
                                      "https://store.example/details?id=example.cards",
                                      "https://social.example/cards",
                                      "mailto:help@games.example?subject=Game%20ID%20%3A%2042&body="}));
  // A blank must become %20, since a plus sign in a mailto address stands for itself. For the same
  // reason a real plus is escaped as %2B.
  EXPECT_EQ(Settings::EscapeForMail("a+b c&d"), "a%2Bb%20c%26d");
}

TEST_F(SettingsAndProfileTest, TheInvitationGoesToTheShareSheetOrTheMessengerOrItsStorePage) {
  StartMenu();
  Sharing& sharing = *Sharing::Find(context);
  const std::string text = "Hey! Install Kesmarilo, #1 Card Game. Download now. https://games.example/get";
  view.shareButton->Click();
  ASSERT_EQ(fakes->share->shared.size(), 1u);
  EXPECT_EQ(fakes->share->shared[0].text, text);

  // No messenger is installed yet, so its store page opens and nothing is shared.
  sharing.WhatsappSharing();
  EXPECT_EQ(fakes->browser->opened, std::vector<std::string>{"https://store.example/details?id=com.whatsapp"});
  EXPECT_EQ(fakes->share->shared.size(), 1u);
  // The business edition alone is enough, and the text is then addressed to that package.
  fakes->share->installedApps = {"com.whatsapp.w4b"};
  sharing.WhatsappSharing();
  ASSERT_EQ(fakes->share->shared.size(), 2u);
  EXPECT_EQ(fakes->share->shared[1].appPackage, "com.whatsapp.w4b");

  // The panel's invitation: the share sheet for a guest, the social dialog for a social player.
  gm->OpenSettingCanvas();
  Button* invite = gm->settingCanvas->FindDeep("Share")->GetComponent<Button>();
  ASSERT_TRUE(invite->Click());
  EXPECT_EQ(fakes->share->shared.size(), 3u);
  // Set after the panel was built and opened, so the button has to look at the kind of login on
  // each click.
  gm->isFacebookLogin = true;
  ASSERT_TRUE(invite->Click());
  EXPECT_EQ(fakes->socialLogin->appRequests,
            (std::vector<std::pair<std::string, std::string>>{{text, "app_users"}}));
}

TEST_F(SettingsAndProfileTest, SwitchingTheLanguageAsksAndOnlyYesStoresItAndQuits) {
  StartMenu();
  ViewElement& panel = *gm->settingCanvas;
  Toggle* english = panel.FindDeep("English")->GetComponent<Toggle>();
  Toggle* hindi = panel.FindDeep("Hindi")->GetComponent<Toggle>();
  gm->OpenSettingCanvas();
  EXPECT_TRUE(english->IsOn());
  hindi->Click();
  ASSERT_EQ(fakes->alert->dialogs.size(), 1u);
  EXPECT_EQ(fakes->alert->dialogs[0].title, "Notice.");
  // The first number picks the dialog and the second its button: 1 declines here, and 0 accepts
  // further down. Declining puts the toggles back and stores nothing.
  fakes->alert->Press(0, 1);
  EXPECT_TRUE(english->IsOn());
  EXPECT_FALSE(hindi->IsOn());
  EXPECT_FALSE(store.HasKey("Language"));
  // English is already the language in force, so there is nothing to confirm. The next dialog is
  // therefore number 1.
  english->Click();
  EXPECT_EQ(fakes->alert->dialogs.size(), 1u) << "the stored language asks nothing";
  hindi->Click();
  fakes->alert->Press(1, 0);
  EXPECT_EQ(store.GetInt("Language"), 1);
  // Only the request to quit is checked; the engine of the test goes on.
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(SettingsAndProfileTest, TheSelectorSendsTheChoiceAndShowsWhatTheServerKept) {
  gm->isFacebookLogin = true;
  // With "-1" for the name, the first toggle is on and the login's own name is offered.
  gm->tempName = "-1";
  gm->tempImage = "-1";
  StartMenu();
  UpdateProfileData& data = *menu->profileData;
  EXPECT_TRUE(menu->nameChangeButton->Owner().ActiveSelf());
  EXPECT_TRUE(data.nameToggles[0]->IsOn());
  EXPECT_EQ(data.proText->text, "Asha Verma");
  ASSERT_TRUE(menu->nameChangeButton->Click());
  data.nameToggles[2]->Click();
  data.profileToggles[1]->Click();
  data.ChangeNameAndProfile();
  // The second picture toggle sends "0", so the number sent is one lower than the toggle's index,
  // while the name goes as text.
  EXPECT_EQ(Pending("nameSelector")->json, R"({"playerId":"p1","profile":"0","tempname":"Rani"})");
  // The server answers with something other than what was sent, which shows whose word counts:
  // "Rani" is dropped, and the first word of the login name appears instead.
  Answer("nameSelector", R"({"status":"success","response":{"tempname":"-1","profile":"-1"}})");
  EXPECT_EQ(menu->profileNameText->text, "Asha");
  // The name is kept as the text shown, but the picture keeps the raw "-1".
  EXPECT_EQ(gm->tempName, "Asha");
  EXPECT_EQ(gm->tempImage, "-1");
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Name & Profile updated successfully."});
}

TEST_F(SettingsAndProfileTest, TheVipFormSendsOnlyEntriesThatPassTheChecks) {
  // An empty `problem` means that the entry passes. The cases cover a line break within the
  // number, a control character, a doubled or absent @ and entries of ten thousand characters; a
  // leading plus with a country code is allowed.
  const struct {
    std::string mobile, email, problem;
  } cases[] = {
      {"", "a@b.example", "*Fields can not be empty."},
      {"9876543210", "", "*Fields can not be empty."},
      {"98765\n43210", "a@b.example", "Please enter a valid mobile number."},
      {std::string(10000, '9'), "a@b.example", "Please enter a valid mobile number."},
      {"9876543210", "a\x01@b.example", "Please enter a valid e-mail address."},
      {"9876543210", std::string(10000, 'a') + "@b.example", "Please enter a valid e-mail address."},
      {"9876543210", "a@@b.example", "Please enter a valid e-mail address."},
      {"9876543210", "ab.example", "Please enter a valid e-mail address."},
      {"+919876543210", "asha@mail.example", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SubmitVIPDetails::Problem(c.mobile, c.email), c.problem) << c.mobile << " " << c.email;

  gm->isVIP = true;
  StartMenu();
  // The form opens only after the table list has arrived, so the list has to be answered first.
  Answer("tableList", R"({"status":"success","response":[]})");
  SubmitVIPDetails& form = *menu->vipDetailsGO->Owner().GetComponent<SubmitVIPDetails>();
  // Letters in the number stop the form before it sends, so the request count stays at 0 until the
  // entry is corrected.
  form.number->SetText("12ab");
  form.email->SetText("asha@mail.example");
  form.SubmitVIPDetailsButton();
  EXPECT_EQ(Requests("updatevipdetails"), 0);
  form.number->SetText("9876543210");
  form.SubmitVIPDetailsButton();
  EXPECT_EQ(Pending("updatevipdetails")->json,
            R"({"playerId":"p1","mobile":"9876543210","email":"asha@mail.example"})");
  Answer("updatevipdetails", R"({"status":"success","response":[]})");
  // Set only by the server's success. It also keeps the form from opening on the next visit.
  EXPECT_EQ(gm->VipDetails, 1);
  EXPECT_FALSE(menu->vipDetailsGO->IsOpen());
}

TEST_F(SettingsAndProfileTest, TheLoginButtonsFollowTheTermsSwitchAndItsLinkOpensTheTerms) {
  auto screen = ViewElement::CreateRoot(engine, "LoginScreen", &scenes);
  Toggle& terms = screen->CreateChild("Terms").AddComponent<Toggle>();
  Button& social = screen->CreateChild("Social").AddComponent<Button>();
  Button& guest = screen->CreateChild("Guest").AddComponent<Button>();
  OpenLink& link = screen->AddComponent<OpenLink>(context);
  // The pointers have to be in place before Start and the first frame, which work on them.
  link.termsToggle = &terms;
  link.fblogin = &social;
  link.guestlogin = &guest;
  link.Start();
  Frames(1);
  EXPECT_TRUE(terms.IsOn());
  EXPECT_TRUE(guest.Click());
  terms.Click();
  // The buttons follow the switch from the next frame on, so without this step they would still
  // accept a click.
  Frames(1);
  EXPECT_FALSE(social.Click());
  EXPECT_FALSE(guest.Click());
  // The terms can be read even while the switch is off, which is when a player is likely to want
  // them.
  link.OpenTermsLink();
  EXPECT_EQ(fakes->browser->opened, std::vector<std::string>{"https://games.example/terms.html"});
}

}  // namespace
}  // namespace kp::test
