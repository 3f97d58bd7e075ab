/*
 * Checks the synthesiser's clips as plain samples, without a player. A parameterised suite
 * measures each listed name for length, level, range and silent ends; the tests after it compare
 * the names with the game's sound table, one sample rate with another, and the clips with each
 * other. Make is expected to give identical samples for the same name and rate, so a clip can be
 * made afresh wherever a check needs it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lobby/AudioManager.h"
#include "platform/audio/SoundSynth.h"

namespace kp {
namespace {

constexpr int kRate = 44100;

struct SoundCase {
  const char* name;
  bool loops;
};

// Root mean square, the measure of loudness here. The sum is a double because a two second clip
// has 88200 small squares to add; an empty clip gives 0 instead of a division by zero.
float Rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0.f : static_cast<float>(std::sqrt(sum / samples.size()));
}

class SoundSynthTest : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundSynthTest, ShortAudibleAndEndsWithoutAClick) {
  const SoundCase& c = GetParam();
  ASSERT_TRUE(SoundSynth::Knows(c.name));
  const SynthClip clip = SoundSynth::Make(c.name, kRate);
  EXPECT_EQ(clip.sampleRate, kRate);
  EXPECT_EQ(clip.loops, c.loops);
  // At 44100 Hz the limits are 1764 and 88200 samples.
  EXPECT_GE(clip.Seconds(), 0.04f);
  EXPECT_LE(clip.Seconds(), 2.f);
  EXPECT_GT(Rms(clip.samples), 0.02f) << "audible";
  const auto [low, high] = std::minmax_element(clip.samples.begin(), clip.samples.end());
  EXPECT_GE(*low, -1.f);
  EXPECT_LE(*high, 1.f);
  // Every voice has died away at both ends, so a loop wraps (and a sound stops) silently.
  EXPECT_LT(std::abs(clip.samples.front()), 1e-3f);
  EXPECT_LT(std::abs(clip.samples.back()), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, SoundSynthTest,
    testing::Values(SoundCase{"click", false}, SoundCase{"close-popup", false},
                    SoundCase{"bonus-idle", true}, SoundCase{"bonus-open", false},
                    SoundCase{"bonus-impact", false}, SoundCase{"card-distribution", false},
                    SoundCase{"local-player-turn", false}, SoundCase{"other-player-turn", false},
                    SoundCase{"timer-tick-tok", true}, SoundCase{"new-player-joined", false},
                    SoundCase{"pack", false}, SoundCase{"side-show-request", false},
                    SoundCase{"side-show-accept", false}, SoundCase{"side-show-decline", false},
                    SoundCase{"side-show-winner", false}, SoundCase{"force-side-show", false},
                    SoundCase{"force-side-show-hit", false}, SoundCase{"player-winner", false},
                    SoundCase{"player-winner-other", false}, SoundCase{"slot-roll", true},
                    SoundCase{"slot-stop", false}, SoundCase{"slot-winner", false},
                    SoundCase{"slot-winner-chips", false}, SoundCase{"slot-loose", false}),
    [](const testing::TestParamInfo<SoundCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a case name, so "close-popup"
      // becomes "close_popup".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(SoundSynthTest, EverySoundOfTheGamesTableIsMadeAndLoopsAsTheTableSays) {
  // Walks the game's own table, so a sound added there but unknown to the synthesiser fails here
  // even if the list above was not extended.
  for (const Sounds& sound : DefaultSoundTable()) {
    EXPECT_TRUE(SoundSynth::Knows(sound.name)) << sound.name;
    EXPECT_EQ(SoundSynth::Make(sound.name, kRate).loops, sound.loop) << sound.name;
  }
}

TEST(SoundSynthTest, SameSoundAtAnyRateLastsAsLongAndIsTheSameEveryTime) {
  for (std::string_view name : SoundSynth::Names()) {
    const SynthClip full = SoundSynth::Make(name, kRate);
    const SynthClip half = SoundSynth::Make(name, kRate / 2);
    // The tolerance is one sample of the slower clip: 2 / 44100 s equals 1 / 22050 s, which allows
    // for rounding the length to whole samples.
    EXPECT_NEAR(full.Seconds(), half.Seconds(), 2.f / kRate) << name;
    // An exact comparison of floats: any noise in a sound must come out the same on each call.
    EXPECT_EQ(SoundSynth::Make(name, kRate).samples, full.samples) << name;
  }
}

TEST(SoundSynthTest, DifferentNamesSoundDifferent) {
  const auto& names = SoundSynth::Names();
  std::vector<std::vector<float>> clips;
  // The low rate keeps the clips short, as each one is compared with all those after it.
  for (std::string_view name : names) clips.push_back(SoundSynth::Make(name, 8000).samples);
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(clips[i], clips[j]) << names[i] << " and " << names[j];
}

TEST(SoundSynthTest, UnknownNameGivesAnEmptyClip) {
  EXPECT_FALSE(SoundSynth::Knows("fanfare"));
  // Names are case-sensitive: "click" is known, "Click" is not.
  EXPECT_FALSE(SoundSynth::Knows("Click"));
  EXPECT_TRUE(SoundSynth::Make("fanfare", kRate).samples.empty());
}

}  // namespace
}  // namespace kp
