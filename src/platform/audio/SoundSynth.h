#pragma once
// The game's sound effects made in code, so the repository carries no audio files: each sound
// name is a short score of notes, sweeps and noise bursts under envelopes, rendered to mono
// samples. Loops ("timer-tick-tok", "bonus-idle", "slot-roll") are patterns whose every voice
// has died away before the clip ends, so they repeat without a click. Pure functions: the same
// name and rate give the same samples.

#include <string_view>
#include <vector>

namespace kp {

struct SynthClip {
  std::vector<float> samples;  // mono, within -1..1
  int sampleRate = 0;
  bool loops = false;  // made to repeat seamlessly
  float Seconds() const {
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                          : 0.f;
  }
};

class SoundSynth {
 public:
  // Every name the synthesiser has a sound for.
  static const std::vector<std::string_view>& Names();
  static bool Knows(std::string_view name);
  // The clip at the sample rate (at least 8000 Hz); an unknown name gives an empty clip.
  static SynthClip Make(std::string_view name, int sampleRate);
};

}  // namespace kp
