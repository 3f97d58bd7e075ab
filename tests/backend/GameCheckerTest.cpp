/*
 * Follows the connection watch from a measurement to what the player sees: the speed and its
 * signal picture, the reconnect popup and the automatic login. Tests feed the checker by answering
 * its fake download, by setting flags on the game manager or by changing the device's
 * reachability, then step frames so that it can react. The checker and its popup hang under the
 * persistent root, so they outlive the scene loads that some tests make.
 */
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "backend/GameChecker.h"
#include "backend/NetworkSpeedChecker.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"

namespace kp::test {
namespace {

class GameCheckerTest : public BackendFixture {
 protected:
  GameCheckerTest() {
    ViewElement& home = scenes.PersistentRoot().CreateChild("Watch");
    popup = &home.CreateChild("Popup");
    popup->SetActive(false);
    checker = &home.AddComponent<GameChecker>(context, "https://game.test/speed.png");
    checker->reconnectPopup = popup;
    checker->messageOnPopup = &popup->CreateChild("Message").AddComponent<Label>();
    checker->reconnectingButton = &popup->CreateChild("Button").AddComponent<Button>();
  }

  // Counts login requests sent, answered or not, by their address; each comparison adds 0 or 1.
  std::size_t Logins() const {
    std::size_t n = 0;
    for (const auto& r : http.requests) n += r.url.find("onUserLogin") != std::string::npos;
    return n;
  }

  ViewElement* popup = nullptr;
  GameChecker* checker = nullptr;
};

TEST_F(GameCheckerTest, TheSpeedIsWholeKibPerSecondAndPicksTheSignal) {
  // 51200 bytes are 50 KiB, and 50 KiB in half a second is 100.
  EXPECT_DOUBLE_EQ(GameChecker::Speed(51200, 0.5), 100.0);
  EXPECT_DOUBLE_EQ(GameChecker::Speed(51200 + 1023, 0.5), 100.0) << "the remainder is dropped";
  // 1 KiB in 3 s is 0.333..., cut to two decimals.
  EXPECT_DOUBLE_EQ(GameChecker::Speed(1024, 3), 0.33);
  // Each bound belongs to the weaker signal: 100 gives 1 and 50 gives 2, while 100.01 still gives
  // the best picture, 0.
  const std::pair<double, int> signals[] = {{100.01, 0}, {100, 1}, {50.5, 1}, {50, 2}, {25, 3}, {0, 3}};
  for (const auto& [speed, index] : signals) EXPECT_EQ(GameChecker::SignalIndex(speed), index) << speed;

  ViewElement& e = scenes.ActiveScene()->Root().CreateChild("Signal");
  NetworkSpeedChecker& signal = e.AddComponent<NetworkSpeedChecker>(context);
  signal.networkImage = &e.AddComponent<Image>();
  signal.sprites = {"s0", "s1", "s2", "s3"};
  // 60 lies above 50 and not above 100, so index 1 picks "s1".
  gm->internetSpeed = 60;
  Frames(1);
  EXPECT_EQ(signal.networkImage->sprite, "s1");
  // Offline, the last measured speed no longer says anything.
  gm->isConnectedToInternet = false;
  Frames(1);
  EXPECT_EQ(signal.networkImage->sprite, "s3");
  gm->isConnectedToInternet = true;
  // The flag says connected again, so this shows that an unreachable network alone forces the
  // weakest signal.
  fakes->device->reachability = Reachability::NotReachable;
  Frames(1);
  EXPECT_EQ(signal.networkImage->sprite, "s3");
}

TEST_F(GameCheckerTest, AFailedMeasurementIsOfflineUntilTheNextOneSucceeds) {
  Seconds(1.5);
  // Stops the test if nothing is pending, because the next line dereferences the result.
  ASSERT_TRUE(http.Pending("https://game.test/speed.png"));
  http.Fail(*http.Pending("https://game.test/speed.png"), "no route");
  Frames(2);
  EXPECT_FALSE(gm->isConnectedToInternet);
  EXPECT_TRUE(popup->ActiveSelf());
  EXPECT_EQ(checker->messageOnPopup->text, "Please connect to Internet!");
  EXPECT_FALSE(checker->reconnectingButton->interactable);
  Seconds(5);
  // 4 KiB, because a body below 1024 bytes has no whole KiB and would measure as speed 0.
  http.Succeed(*http.Pending("https://game.test/speed.png"), std::string(4096, 'x'));
  Frames(2);
  EXPECT_TRUE(gm->isConnectedToInternet);
  EXPECT_GT(gm->internetSpeed, 0);
  EXPECT_FALSE(popup->ActiveSelf()) << "the loading scene hides it once online";
}

TEST_F(GameCheckerTest, ALostTableSocketIsReportedOncePerLoss) {
  scenes.LoadImmediately("TableScene");
  Frames(3);
  EXPECT_FALSE(popup->ActiveSelf()) << "a socket never seen connected raises nothing";
  // The flag must stay up for a frame or more so that the checker sees a connection; only then
  // does its fall count as a loss.
  gm->isSocketConnectedToServer = true;
  Frames(2);
  gm->isSocketConnectedToServer = false;
  Frames(1);
  EXPECT_TRUE(popup->ActiveSelf());
  EXPECT_EQ(checker->messageOnPopup->text, "Connection failed from Server!");
  // Hidden by hand while the flag is still down, so a popup raised again in the next frames would
  // show.
  popup->SetActive(false);
  Frames(3);
  EXPECT_FALSE(popup->ActiveSelf()) << "once per loss";
  EXPECT_EQ(Logins(), 0u) << "online, the player presses to reconnect";
  checker->ReconnectButtonClicker();
  EXPECT_EQ(Logins(), 1u);
}

TEST_F(GameCheckerTest, ANetworkLossAtTheTableLogsInAgainByItselfButNotInTheMenu) {
  // Both scenes set canDoAutoLogin when the network goes, but only at the table does its return
  // send a login. The checker and the request list carry over between passes, hence the clearing
  // at the top and the reset at the bottom.
  for (const auto& [scene, logins] : {std::pair{"TableScene", 1u}, {"MainMenuScene", 0u}}) {
    SCOPED_TRACE(scene);
    http.requests.clear();
    scenes.LoadImmediately(scene);
    fakes->device->reachability = Reachability::NotReachable;
    Frames(2);
    EXPECT_TRUE(gm->canDoAutoLogin);
    fakes->device->reachability = Reachability::ViaLocalArea;
    Frames(2);
    EXPECT_EQ(Logins(), logins);
    gm->canDoAutoLogin = false;
  }
}

}  // namespace
}  // namespace kp::test
