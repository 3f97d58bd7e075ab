/*
 * Drives the SDL audio player with its driver chosen by an environment variable, so the tests need
 * no sound hardware. Each test sets the driver first and makes its player second, because the
 * player reads the variable as it starts. One shared play and stop script runs against a player
 * with a device, one without and one made second, so callers need not know which they hold. Clip
 * lengths are compared with SoundSynth's own output or with a WAV file written on the spot.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/MixerAudioPlayer.h"
#include "platform/audio/SoundSynth.h"
#include "platform/services/Services.h"

namespace kp {
namespace {

// SDL reads the driver's name when its audio starts, which each player does for itself.
class AudioDriver {
 public:
  // The last argument makes setenv overwrite, so a driver already named in the shell can't change
  // a test's result.
  explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
  ~AudioDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

// The second field is the sound file, empty here so that the clip is synthesised; the fourth is
// the pitch and the last one says whether it loops.
void AddGameChannels(AudioPlayer& player) {
  player.CreateChannel({"timer-tick-tok", "", 1.f, 1.f, true});
  player.CreateChannel({"player-winner", "", 1.f, 1.f, false});
  player.CreateChannel({"click", "", 0.5f, 2.f, false});
}

// The same for every player, with a device or without: a loop plays from Play to Stop, again
// after a restart, and names without a channel are ignored.
void ExpectLoopFollowsPlayAndStop(AudioPlayer& player) {
  // The channel must already exist as a loop and be silent. A one-shot would not do here, since
  // without a device it is over at once.
  EXPECT_FALSE(player.IsPlaying("timer-tick-tok"));
  player.Play("timer-tick-tok");
  EXPECT_TRUE(player.IsPlaying("timer-tick-tok"));
  player.Play("timer-tick-tok");
  EXPECT_TRUE(player.IsPlaying("timer-tick-tok")) << "a restart keeps it going";
  player.Stop("timer-tick-tok");
  EXPECT_FALSE(player.IsPlaying("timer-tick-tok"));
  // A second Stop and calls with an unknown name must pass quietly; an exception would fail the
  // test.
  player.Stop("timer-tick-tok");
  player.Play("no-such-sound");
  player.Stop("no-such-sound");
  EXPECT_FALSE(player.IsPlaying("no-such-sound"));
}

TEST(MixerAudioPlayerTest, PlaysSynthesisedClipsOnADevice) {
  AudioDriver driver("dummy");
  MixerAudioPlayer player;
  ASSERT_TRUE(player.HasDevice());
  AddGameChannels(player);
  ExpectLoopFollowsPlayAndStop(player);

  // Lengths are compared in seconds rather than samples; 0.01 s is 441 samples at 44100 Hz.
  const float winner = SoundSynth::Make("player-winner", 44100).Seconds();
  EXPECT_NEAR(player.ClipSeconds("player-winner"), winner, 0.01f);
  EXPECT_NEAR(player.ClipSeconds("click"), SoundSynth::Make("click", 44100).Seconds() / 2, 0.005f)
      << "pitch 2 plays it twice as fast";
  player.Play("player-winner");
  EXPECT_TRUE(player.IsPlaying("player-winner"));
  player.Stop("player-winner");
  EXPECT_FALSE(player.IsPlaying("player-winner"));
}

TEST(MixerAudioPlayerTest, WithoutADeviceStaysSilentAndNeverFails) {
  AudioDriver driver("no-such-driver");
  MixerAudioPlayer player;
  EXPECT_FALSE(player.HasDevice());
  AddGameChannels(player);
  ExpectLoopFollowsPlayAndStop(player);
  player.Play("player-winner");
  EXPECT_FALSE(player.IsPlaying("player-winner")) << "a one-shot sound is over at once";
  EXPECT_EQ(player.ClipSeconds("click"), 0.f);
}

TEST(MixerAudioPlayerTest, SecondPlayerInTheProcessStaysSilent) {
  AudioDriver driver("dummy");
  MixerAudioPlayer first;
  // Both players are alive together, so the first still holds the device when the second starts.
  MixerAudioPlayer second;
  EXPECT_TRUE(first.HasDevice());
  EXPECT_FALSE(second.HasDevice());
  AddGameChannels(second);
  ExpectLoopFollowsPlayAndStop(second);
  first.CreateChannel({"timer-tick-tok", "", 1.f, 1.f, true});
  // Comes last and uses the same channel name, to show that the second player's calls left the
  // first one working.
  first.Play("timer-tick-tok");
  EXPECT_TRUE(first.IsPlaying("timer-tick-tok"));
}

// A 16-bit mono WAV file of `seconds` of a quiet square wave at 8000 Hz.
void WriteWav(const std::filesystem::path& file, float seconds) {
  // Half a second gives 4000 frames, so 8000 bytes of samples and a RIFF size of 8036.
  const auto frames = static_cast<std::uint32_t>(8000 * seconds);
  std::ofstream out(file, std::ios::binary);
  // Bytes go out in the host's order. WAV fields are little-endian, so the file is valid only when
  // written on such a host.
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  // Format chunk size, PCM, one channel, frames per second, bytes per second (8000 * 2), bytes per
  // frame and bits per sample.
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  out.write("data", 4);
  u32(frames * 2);
  // A period of 40 frames at 8000 Hz is a 200 Hz tone; the cast keeps the bit pattern of -3000.
  for (std::uint32_t i = 0; i < frames; ++i) u16(i % 40 < 20 ? 3000 : static_cast<std::uint16_t>(-3000));
}

TEST(MixerAudioPlayerTest, NamedFileIsPlayedAndAMissingOneFallsBackToTheMadeSound) {
  AudioDriver driver("dummy");
  const auto file = std::filesystem::path(KP_BINARY_DIR) / "audio-test-clip.wav";
  WriteWav(file, 0.5f);
  MixerAudioPlayer player;
  ASSERT_TRUE(player.HasDevice());
  player.CreateChannel({"pack", file.string(), 1.f, 1.f, false});
  player.CreateChannel({"click", (file.parent_path() / "missing.wav").string(), 1.f, 1.f, false});
  player.CreateChannel({"slot-stop", file.string(), 1.f, 0.5f, false});
  EXPECT_NEAR(player.ClipSeconds("pack"), 0.5f, 0.01f);
  EXPECT_NEAR(player.ClipSeconds("slot-stop"), 1.f, 0.01f) << "half the pitch lasts twice as long";
  EXPECT_NEAR(player.ClipSeconds("click"), SoundSynth::Make("click", 44100).Seconds(), 0.005f);

  // Made again with other settings, a channel takes them.
  player.CreateChannel({"pack", "", 1.f, 1.f, true});
  EXPECT_NEAR(player.ClipSeconds("pack"), SoundSynth::Make("pack", 44100).Seconds(), 0.005f);
  player.Play("pack");
  EXPECT_TRUE(player.IsPlaying("pack"));
  std::filesystem::remove(file);
}

TEST(MixerAudioPlayerTest, InstallPutsTheMixerIntoTheBundle) {
  AudioDriver driver("no-such-driver");
  Services services;
  // No device is available here, so the mixer must be installed even when it can only stay silent.
  InstallMixerAudio(services);
  EXPECT_NE(dynamic_cast<MixerAudioPlayer*>(services.audio.get()), nullptr);
}

}  // namespace
}  // namespace kp
