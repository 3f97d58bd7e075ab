// The main menu's own rules: the profile header, the bonus countdown, what opens on entry and
// after the table list, the promotional picture once per run, and the back key.

#include <gtest/gtest.h>

#include "lobby/OpenClosePopup.h"
#include "lobby/Settings.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "tests/lobby/LobbyFixture.h"

namespace kp::test {
namespace {

using MainMenuTest = LobbyFixture;

// Sets the global game state, builds the menu from it and answers the menu's requests by endpoint,
// then checks what is shown or opened. A second StartMenu within a test stands for a later visit:
// it builds a new menu, while the game manager, the stored settings and the fakes live on. State
// must therefore be set before StartMenu, and counters and requests add up over the visits.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');

TEST_F(MainMenuTest, TheHeaderShowsTheGuestInTheTableFormat) {
  // Grouped the Indian way, with the last three digits together and pairs before them: 1234567
  // becomes 12,34,567.
  gm->localPlayerChips = 1234567;
  gm->localPlayerForceSideshow = 12;
  gm->isVIP = true;
  gm->VipDetails = 1;
  StartMenu();
  EXPECT_EQ(menu->profileChipsText->text, "12,34,567");
  EXPECT_EQ(menu->profileForceSideshowText->text, "12");
  EXPECT_TRUE(menu->vipGO->ActiveSelf());
  EXPECT_EQ(menu->profileNameText->text, URL::GuestName("Asha Verma"));
  EXPECT_FALSE(menu->nameChangeButton->Owner().ActiveSelf());
  EXPECT_EQ(gm->sCanvas->settingsIDText->text, "ID : 42");
  EXPECT_EQ(gm->sCanvas->settingsProfileImage->sprite, menu->profileSprite);
}

TEST_F(MainMenuTest, TheBonusCountsDownUnlessTheIntervalItselfIsStored) {
  struct Case {
    float stored;
    const char* shown;
    bool claimable;
  };
  // Each case runs one frame of a second before it is checked. 14399 falls to 14398, which is 3 h
  // 59 min 58 s, and 8.5 s falls to 7.5 and is cut to 07. 14400 is the whole interval and counts
  // as claimable, although the slightly smaller 14399 does not.
  for (const Case c : {Case{14400.f, "Bonus", true}, Case{14399.f, "03h:59m:58s", false},
                       Case{3 * 3600 + 59 * 60 + 8.5f, "03h:59m:07s", false},
                       Case{0.f, "Bonus", true}, Case{-3.f, "Bonus", true}}) {
    SCOPED_TRACE(c.stored);
    gm->lastbonusTime = c.stored;
    StartMenu();
    Frames(1, 1.f);
    EXPECT_EQ(menu->bonusTimerText->text, c.shown);
    EXPECT_EQ(menu->bonusTimerButton->interactable, c.claimable);
  }
  // The first frame leaves 0.5 and writes it back to the game manager. The second takes it below
  // zero, which makes the bonus claimable.
  gm->lastbonusTime = 1.5f;
  StartMenu();
  Frames(1, 1.f);
  EXPECT_FLOAT_EQ(gm->lastbonusTime, 0.5f) << "the remaining time is carried to the next visit";
  Frames(1, 1.f);
  EXPECT_EQ(menu->bonusTimerText->text, "Bonus");
}

TEST_F(MainMenuTest, FewChipsOpenThePackagesOnEntry) {
  // The counter is not reset between rounds, so the expected numbers are running totals: 500 opens
  // the listing, 501 adds nothing, and 0 opens it a second time.
  for (const auto& [chips, listings] : {std::pair{500, 1}, std::pair{501, 1}, std::pair{0, 2}}) {
    gm->localPlayerChips = chips;
    StartMenu();
    EXPECT_EQ(packageListings, listings) << chips;
  }
}

TEST_F(MainMenuTest, AfterTheTableListTheBootedOutNoticeAndTheVipFormOpen) {
  gm->isBootedOut = true;
  gm->bootedOutTitle = "Booted Out";
  gm->bootedOutBody = "You missed three turns.";
  gm->isVIP = true;
  StartMenu();
  EXPECT_FALSE(menu->bootedOutPopup->IsOpen()) << "nothing before the list arrives";
  gm->loadingCanvas->LoadingState(true, false);
  // Even an error counts as the list's arrival: it hides the loading screen and lets the waiting
  // popups open.
  Answer("tableList", R"({"status":"error"})");
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  EXPECT_TRUE(menu->bootedOutPopup->IsOpen());
  EXPECT_EQ(menu->bootedOutTitle->text, "Booted Out");
  EXPECT_EQ(menu->bootedOutBody->text, "You missed three turns.");
  EXPECT_FALSE(menu->vipDetailsGO->IsOpen()) << "one popup at a time: the notice first";

  // In this language the title no longer comes from bootedOutTitle.
  store.SetInt("Language", 1);
  gm->VipDetails = 1;
  StartMenu();
  Answer("tableList", R"({"status":"success","response":[]})");
  EXPECT_EQ(menu->bootedOutTitle->text, "h$a idya gya -");
  EXPECT_FALSE(menu->vipDetailsGO->IsOpen()) << "details given: the deals may open instead";

  // With no notice to show and the details missing, the form is the popup whose turn it is. isVIP
  // is still set from the first visit.
  gm->isBootedOut = false;
  gm->VipDetails = 0;
  StartMenu();
  Answer("tableList", R"({"status":"success","response":[]})");
  EXPECT_FALSE(menu->bootedOutPopup->IsOpen());
  EXPECT_TRUE(menu->vipDetailsGO->IsOpen()) << "a VIP without details is asked for them";
}

TEST_F(MainMenuTest, ThePromotionShowsOncePerRunAndOnlyAsAPicture) {
  StartMenu();
  // This request goes out without a record, unlike those that carry an encrypted id.
  EXPECT_EQ(Pending("getPromotionalImage")->json, "");
  Answer("getPromotionalImage", R"({"status":"success","response":{
      "imageUrl":"https://game.test/promo.png","promotionalURLString":"https://games.example/sale"}})");
  ASSERT_EQ(http.Last().url, "https://game.test/promo.png");
  // The download itself succeeds, but its body is no picture. The counter therefore stays at 1 and
  // the popup closed.
  http.Succeed(http.Last().id, "<html>not found</html>");
  Frames(1);
  EXPECT_FALSE(menu->promotionalPopup->IsOpen());
  EXPECT_EQ(gm->promotionalImageDisplay, 1) << "the next visit tries again";

  StartMenu();
  // The raw string needs the delimiter J, because the text contains a closing bracket followed by
  // a quote, which would end a plain one.
  Answer("getPromotionalImage", R"J({"status":"success","response":{"imageUrl":"https://game.test/promo.png",
      "promotionalURLString":"javascript:alert(1)"}})J");
  // The eight signature bytes of a PNG with zeros behind them are enough to be taken for a picture
  // here.
  http.Succeed(http.Last().id, kPng);
  Frames(1);
  EXPECT_TRUE(menu->promotionalPopup->IsOpen());
  EXPECT_EQ(gm->promotionalImageDisplay, 2);
  ASSERT_TRUE(menu->promotionalImage->picture);
  // An address that is not a web link does not keep the picture from showing. It is refused only
  // when it is to be opened.
  menu->ClickPromotionalImage();
  EXPECT_TRUE(fakes->browser->opened.empty());
  EXPECT_EQ(fakes->browser->refused, std::vector<std::string>{"javascript:alert(1)"});

  // The counter stands at 2 now, so this visit does not even ask.
  StartMenu();
  EXPECT_FALSE(Pending("getPromotionalImage"));
}

TEST_F(MainMenuTest, TheBackKeyClosesTheTopmostPopupElseOpensTheExitPopup) {
  StartMenu();
  menu->OnBackKey();
  EXPECT_TRUE(menu->exitPopup->IsOpen());
  // The exit popup is a popup like the others, so a second press closes it again.
  menu->OnBackKey();
  EXPECT_FALSE(menu->exitPopup->IsOpen());
  menu->watchAdsPopup->OpenPopup();
  menu->bootedOutPopup->OpenPopup();
  EXPECT_FALSE(menu->watchAdsPopup->IsOpen()) << "one popup at a time";
  menu->OnBackKey();
  EXPECT_FALSE(menu->bootedOutPopup->IsOpen());
  EXPECT_FALSE(menu->exitPopup->IsOpen()) << "the key closed a popup and did nothing more";
  // The settings panel lies outside the menu's root, yet the key closes it before it thinks of the
  // exit popup.
  gm->OpenSettingCanvas();
  menu->OnBackKey();
  EXPECT_FALSE(gm->settingCanvas->ActiveSelf());
  EXPECT_FALSE(menu->exitPopup->IsOpen());
}

TEST_F(MainMenuTest, EntryPointsWithoutTheirPartSayComingSoon) {
  // Cleared before StartMenu, which hands the hooks to the builder. A button without a hook falls
  // back to the toast.
  hooks = {};
  StartMenu();
  view.storeButton->Click();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Coming soon!"});
  hooks.dealsListing = [this] { ++dealsListings; };
  StartMenu();
  view.dealsButton->Click();
  EXPECT_EQ(dealsListings, 1);
}

}  // namespace
}  // namespace kp::test
