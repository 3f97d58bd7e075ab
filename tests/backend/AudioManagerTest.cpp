/*
 * Runs the audio manager and its switch buttons against the fixture's fakes. The switches are
 * integers in the settings store under "Sound" and "Vibration", so the tests write them there and
 * then look at what the fake player and vibrator were asked to do. The manager is made before each
 * test body runs, and making it already fills in the switches and creates the channels.
 */
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "lobby/AudioManager.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Image.h"

namespace kp::test {
namespace {

class AudioManagerTest : public BackendFixture {
 protected:
  // Initialised after the base fixture's constructor has run, so the context is complete by then.
  AudioManager& audio = AudioManager::Make(context);
};

TEST_F(AudioManagerTest, FirstStartTurnsBothSwitchesOnAndMakesEveryChannel) {
  // The default of -1 tells a switch that was never stored from one stored as off.
  EXPECT_EQ(store.GetInt("Sound", -1), 1);
  EXPECT_EQ(store.GetInt("Vibration", -1), 1);
  EXPECT_EQ(fakes->audio->channels.size(), DefaultSoundTable().size());
  // A second Make on the same context returns the first manager and must not create the channels
  // again.
  EXPECT_EQ(&AudioManager::Make(context, {}), &audio);
  EXPECT_EQ(fakes->audio->channels.size(), DefaultSoundTable().size());
}

TEST_F(AudioManagerTest, StoredSwitchesAreKeptOnStart) {
  // Needs a context of its own, since Make on the fixture's would just return the existing
  // manager. Both share one store, so this acts as a later start with switches already saved.
  GameContext other(engine, scenes, store, http, fakes->services, deployment);
  store.SetInt("Sound", 0);
  store.SetInt("Vibration", 0);
  AudioManager::Make(other);
  EXPECT_EQ(store.GetInt("Sound", -1), 0);
  EXPECT_EQ(store.GetInt("Vibration", -1), 0);
}

TEST_F(AudioManagerTest, SoundOffSilencesPlayButStopStillStops) {
  audio.PlaySound("bonus-idle");
  EXPECT_TRUE(fakes->audio->IsPlaying("bonus-idle"));
  // Switching off in the store does not end a running loop, so StopSound has to work regardless of
  // the switch or the loop could not be silenced.
  store.SetInt("Sound", 0);
  audio.PlaySound("click");
  audio.StopSound("bonus-idle");
  EXPECT_EQ(fakes->audio->played, std::vector<std::string>{"bonus-idle"});
  EXPECT_FALSE(fakes->audio->IsPlaying("bonus-idle"));
}

TEST_F(AudioManagerTest, OnlyTheValueOnePlays) {
  // Neither on (1) nor off (0), to show that playing tests for exactly 1 and not for non-zero.
  store.SetInt("Sound", 2);
  audio.PlaySound("click");
  store.SetInt("Vibration", 2);
  audio.PlayVibration();
  EXPECT_TRUE(fakes->audio->played.empty());
  EXPECT_EQ(fakes->vibration->count, 0);
  store.SetInt("Vibration", 1);
  audio.PlayVibration();
  EXPECT_EQ(fakes->vibration->count, 1);
}

TEST_F(AudioManagerTest, AMissingSoundIsOnlyLogged) {
  audio.PlaySound("fanfare");
  audio.StopSound("Click");
  EXPECT_TRUE(Logged("Sound fanfare not found!"));
  EXPECT_TRUE(Logged("Sound Click not found!"));
  EXPECT_TRUE(fakes->audio->played.empty());
  EXPECT_TRUE(fakes->audio->stopped.empty());
}

TEST_F(AudioManagerTest, SoundSwitchStoresShowsAndClicksWhenTurnedOn) {
  ViewElement& button = scenes.ActiveScene()->Root().CreateChild("sound");
  Image& image = button.AddComponent<Image>();
  audio.PlaySound("bonus-idle");
  store.SetInt("Sound", 5);
  // The toggle is added while its element is inactive and gets its image before activation,
  // because activation is when the sprite is chosen. A stored 5 shows as on, although PlaySound
  // plays only at 1, and the first toggle takes it to 0.
  button.SetActive(false);
  auto& toggle = button.AddComponent<ToggleSounds>(context);
  toggle.soundButtonImage = &image;
  button.SetActive(true);
  EXPECT_EQ(image.sprite, toggle.soundOn);

  toggle.ToggleSound();
  EXPECT_EQ(store.GetInt("Sound", -1), 0);
  EXPECT_EQ(image.sprite, toggle.soundOff);
  EXPECT_TRUE(fakes->audio->IsPlaying("bonus-idle"));

  toggle.ToggleSound();
  EXPECT_EQ(store.GetInt("Sound", -1), 1);
  EXPECT_EQ(image.sprite, toggle.soundOn);
  // The click is heard only because 1 is stored before it is played.
  EXPECT_EQ(fakes->audio->played.back(), "click");
}

TEST_F(AudioManagerTest, VibrationSwitchVibratesOnceWhenTurnedOn) {
  ViewElement& button = scenes.ActiveScene()->Root().CreateChild("vibration");
  Image& image = button.AddComponent<Image>();
  auto& toggle = button.AddComponent<ToggleVibration>(context);
  toggle.vibrationButtonImage = &image;
  toggle.ToggleVibrations();
  EXPECT_EQ(store.GetInt("Vibration", -1), 0);
  EXPECT_EQ(image.sprite, toggle.vibrationOff);
  EXPECT_EQ(fakes->vibration->count, 0);
  toggle.ToggleVibrations();
  EXPECT_EQ(image.sprite, toggle.vibrationOn);
  EXPECT_EQ(fakes->vibration->count, 1);
}

TEST_F(AudioManagerTest, SettingsPanelOpensAndClosesWithItsSounds) {
  ViewElement& panel = scenes.ActiveScene()->Root().CreateChild("settings");
  auto& animator = panel.AddComponent<Animator>();
  gm->settingCanvas = &panel;
  gm->OpenSettingCanvas();
  EXPECT_TRUE(animator.GetBool("isopen"));
  gm->CloseSettingCanvas();
  EXPECT_FALSE(animator.GetBool("isopen"));
  // The exact list also pins the order and that closing has a sound of its own.
  EXPECT_EQ(fakes->audio->played, (std::vector<std::string>{"click", "close-popup"}));
}

TEST_F(AudioManagerTest, ASoundPrefabPlaysWhenMade) {
  // No frame is stepped: the sound must play while the component is being added.
  scenes.ActiveScene()->Root().CreateChild("chips").AddComponent<PlaySoundPrefabs>(context,
                                                                                   "bonus-impact");
  EXPECT_EQ(fakes->audio->played, std::vector<std::string>{"bonus-impact"});
}

}  // namespace
}  // namespace kp::test
