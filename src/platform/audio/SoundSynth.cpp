/*
 * Turns a sound name into mono samples by adding simple voices together. Make finds the name in a
 * fixed table, calls the score function listed there, mixes each voice into a zeroed buffer with
 * Render and brings the sum to a common peak with Normalise. Score functions only describe a sound
 * as data, in seconds, Hz and relative levels, so they know nothing of the sample rate. No mutable
 * state is kept between calls: noise and jitter restart from fixed seeds.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace kp {
namespace {

enum class Wave { Sine, Triangle, Square, Noise };

// One sounding part of a clip. The pitch glides linearly from `from` to `to` Hz (for noise: the
// cut-off of its low-pass filter); the level rises over `attack` seconds, decays with the time
// constant `decay` (0: holds), and always tapers to silence over the last few milliseconds.
struct Voice {
  // Tone, Glide and Hiss fill these fields by position, so swapping two of the floats would still
  // compile and change the sounds.
  float start;
  float length;
  float from;
  float to;
  // Only the ratio between voices of one score matters, since Normalise rescales the finished mix.
  float level;
  Wave wave = Wave::Sine;
  float decay = 0.f;
  float attack = 0.003f;
};

struct Score {
  // Length of the whole clip. Render drops whatever runs past it, so it has to cover start +
  // length of the last voice.
  float seconds;
  bool loops;
  std::vector<Voice> voices;
};

constexpr float kTaperSeconds = 0.004f;
// The loudest sample of a finished clip, whatever levels its score uses.
constexpr float kPeak = 0.6f;

namespace note {
[[maybe_unused]] constexpr float G4 = 392.00f, A4 = 440.00f, B4 = 493.88f, C5 = 523.25f,
                                 D5 = 587.33f, E5 = 659.25f, G5 = 783.99f, A5 = 880.00f,
                                 B5 = 987.77f, C6 = 1046.50f, E6 = 1318.51f;
}

Voice Tone(float start, float length, float hz, float level, Wave wave = Wave::Sine,
           float decay = 0.f) {
  return {start, length, hz, hz, level, wave, decay};
}
Voice Glide(float start, float length, float from, float to, float level,
            Wave wave = Wave::Sine, float decay = 0.f) {
  return {start, length, from, to, level, wave, decay};
}
Voice Hiss(float start, float length, float from, float to, float level, float decay = 0.f) {
  return {start, length, from, to, level, Wave::Noise, decay};
}

// A clink of metal or glass: a bright partial over a faint inharmonic one.
void Clink(std::vector<Voice>& voices, float start, float hz, float level) {
  // At 2500 Hz the second partial lies at 6900 Hz with 40% of the level, and its shorter decay
  // lets the brightness fade first.
  voices.push_back(Tone(start, 0.12f, hz, level, Wave::Sine, 0.025f));
  voices.push_back(Tone(start, 0.08f, hz * 2.76f, level * 0.4f, Wave::Sine, 0.015f));
}

// Note i starts at start + i * step and rings for its full length, so notes overlap when length
// exceeds step. In BonusOpen the fourth starts at 0.24 s and ends at 0.64 s, inside the 0.7 s
// clip.
void Arpeggio(std::vector<Voice>& voices, float start, float step, std::vector<float> notes,
              float length, float level, float decay) {
  for (std::size_t i = 0; i < notes.size(); ++i)
    voices.push_back(Tone(start + step * static_cast<float>(i), length, notes[i], level,
                          Wave::Triangle, decay));
}

using namespace note;

Score Click() { return {0.06f, false, {Tone(0, 0.05f, 1800, 0.6f, Wave::Sine, 0.012f),
                                       Hiss(0, 0.02f, 6000, 6000, 0.3f, 0.005f)}}; }
Score ClosePopup() { return {0.16f, false, {Glide(0, 0.15f, 900, 380, 0.6f, Wave::Triangle, 0.06f)}}; }

// Four soft bells, one every half second.
Score BonusIdle() {
  Score s{2.0f, true, {}};
  const float bells[] = {C6, G5, E6, G5};
  for (int i = 0; i < 4; ++i) {
    // The last bell starts at 1.5 s and ends at 1.92 s, which leaves a short silence before the
    // loop restarts.
    s.voices.push_back(Tone(0.5f * static_cast<float>(i), 0.42f, bells[i], 0.35f, Wave::Sine, 0.12f));
    s.voices.push_back(Tone(0.5f * static_cast<float>(i), 0.3f, bells[i] * 2, 0.1f, Wave::Sine, 0.06f));
  }
  return s;
}
Score BonusOpen() {
  Score s{0.7f, false, {}};
  Arpeggio(s.voices, 0, 0.08f, {C5, E5, G5, C6}, 0.4f, 0.45f, 0.15f);
  return s;
}
Score BonusImpact() { return {0.45f, false, {Glide(0, 0.42f, 160, 50, 0.9f, Wave::Sine, 0.12f),
                                             Hiss(0, 0.25f, 3000, 500, 0.5f, 0.06f)}}; }
Score CardDistribution() { return {0.12f, false, {Hiss(0, 0.11f, 2500, 7000, 0.6f, 0.03f)}}; }
Score LocalPlayerTurn() { return {0.55f, false, {Tone(0, 0.28f, E5, 0.5f, Wave::Sine, 0.1f),
                                                 Tone(0.15f, 0.38f, B5, 0.5f, Wave::Sine, 0.12f)}}; }
Score OtherPlayerTurn() { return {0.2f, false, {Tone(0, 0.18f, C5, 0.5f, Wave::Triangle, 0.06f)}}; }

// A tick on the beat, a lower tock half a second later.
Score TimerTickTok() {
  return {1.0f, true, {Tone(0, 0.045f, 2000, 0.6f, Wave::Sine, 0.008f),
                       Hiss(0, 0.015f, 8000, 8000, 0.25f, 0.004f),
                       Tone(0.5f, 0.045f, 1400, 0.6f, Wave::Sine, 0.008f),
                       Hiss(0.5f, 0.015f, 6000, 6000, 0.25f, 0.004f)}};
}
Score NewPlayerJoined() { return {0.42f, false, {Tone(0, 0.16f, A4, 0.5f, Wave::Triangle, 0.06f),
                                                 Tone(0.12f, 0.28f, E5, 0.5f, Wave::Triangle, 0.1f)}}; }
Score Pack() { return {0.3f, false, {Hiss(0, 0.28f, 4000, 600, 0.6f, 0.1f)}}; }
Score SideShowRequest() {
  Score s{0.45f, false, {}};
  for (int i = 0; i < 3; ++i)
    s.voices.push_back(Tone(0.15f * static_cast<float>(i), 0.1f, A5, 0.35f, Wave::Square, 0.05f));
  return s;
}
Score SideShowAccept() { return {0.46f, false, {Tone(0, 0.2f, C5, 0.5f, Wave::Triangle, 0.08f),
                                                Tone(0.15f, 0.3f, G5, 0.5f, Wave::Triangle, 0.12f)}}; }
Score SideShowDecline() { return {0.42f, false, {Glide(0, 0.4f, 330, 220, 0.35f, Wave::Square, 0.15f)}}; }
Score SideShowWinner() {
  Score s{0.85f, false, {}};
  Arpeggio(s.voices, 0, 0.1f, {C5, E5, G5}, 0.25f, 0.45f, 0.1f);
  // The arpeggio's notes start at 0, 0.1 and 0.2 s, so this one falls on the next step and is held
  // as the final note.
  s.voices.push_back(Tone(0.3f, 0.52f, C6, 0.5f, Wave::Triangle, 0.2f));
  return s;
}
// A siren going up twice.
Score ForceSideShow() { return {0.62f, false, {Glide(0, 0.3f, 500, 1000, 0.35f, Wave::Square),
                                               Glide(0.3f, 0.3f, 500, 1000, 0.35f, Wave::Square)}}; }
Score ForceSideShowHit() { return {0.4f, false, {Glide(0, 0.36f, 200, 60, 0.9f, Wave::Sine, 0.1f),
                                                 Hiss(0, 0.15f, 5000, 1000, 0.6f, 0.04f)}}; }
Score PlayerWinner() {
  Score s{1.25f, false, {}};
  Arpeggio(s.voices, 0, 0.12f, {G4, C5, E5, G5}, 0.3f, 0.4f, 0.12f);
  // The chord enters while the last arpeggio note, begun at 0.36 s, still sounds. Four voices at
  // 0.3 can add up to more than 1, which Normalise evens out afterwards.
  for (float hz : {C5, E5, G5, C6}) s.voices.push_back(Tone(0.5f, 0.72f, hz, 0.3f, Wave::Triangle, 0.3f));
  return s;
}
Score PlayerWinnerOther() {
  Score s{0.62f, false, {}};
  Arpeggio(s.voices, 0, 0.1f, {C5, E5, G5}, 0.3f, 0.3f, 0.1f);
  return s;
}
// Reels clattering: eight clicks to the half second.
Score SlotRoll() {
  Score s{0.5f, true, {}};
  for (int i = 0; i < 8; ++i) {
    // Eight steps of 0.0625 s fill the half second exactly. The last click starts at 0.4375 s and
    // is over by 0.4675 s, before the loop point.
    const float at = 0.0625f * static_cast<float>(i);
    s.voices.push_back(Tone(at, 0.03f, i % 2 ? 1100.f : 1300.f, 0.4f, Wave::Sine, 0.006f));
    s.voices.push_back(Hiss(at, 0.02f, 5000, 3000, 0.3f, 0.005f));
  }
  return s;
}
Score SlotStop() { return {0.2f, false, {Glide(0, 0.18f, 300, 120, 0.4f, Wave::Square, 0.05f),
                                         Hiss(0, 0.05f, 3000, 800, 0.4f, 0.015f)}}; }
Score SlotWinner() {
  Score s{0.95f, false, {}};
  Arpeggio(s.voices, 0, 0.07f, {C5, D5, E5, G5, A5, C6}, 0.25f, 0.4f, 0.1f);
  // Starts at 6 * 0.07 s, one step after the sixth note of the run.
  s.voices.push_back(Tone(0.42f, 0.5f, E6, 0.3f, Wave::Sine, 0.15f));
  return s;
}
// Chips pouring out: clinks at uneven times and pitches, the same every time.
Score SlotWinnerChips() {
  Score s{1.0f, false, {}};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps by definition, so the sequence is repeatable. The shift drops the
    // low bits, the least random ones in this kind of generator, and the remaining 24 fit a float
    // exactly, giving a value from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  // Clink i starts between 0.06 * i and 0.06 * i + 0.02 s, so the order holds. The last starts by
  // 0.8 s and rings 0.12 s, inside the one-second clip.
  for (int i = 0; i < 14; ++i)
    Clink(s.voices, 0.06f * static_cast<float>(i) + 0.02f * next(), 2500 + 1500 * next(),
          0.35f + 0.15f * next());
  return s;
}
// Three falling steps, the last sagging.
Score SlotLoose() { return {0.92f, false, {Glide(0, 0.3f, G4, 370, 0.45f, Wave::Triangle),
                                           Glide(0.3f, 0.3f, 370, 349, 0.45f, Wave::Triangle),
                                           Glide(0.6f, 0.3f, 349, 262, 0.45f, Wave::Triangle, 0.3f)}}; }

struct Entry {
  std::string_view name;
  Score (*score)();
};

// A sound can be reached only through a row here, and Names lists them in this order. The names
// are literals, so views of them stay valid for the whole run.
const Entry kScores[] = {
    {"click", Click},
    {"close-popup", ClosePopup},
    {"bonus-idle", BonusIdle},
    {"bonus-open", BonusOpen},
    {"bonus-impact", BonusImpact},
    {"card-distribution", CardDistribution},
    {"local-player-turn", LocalPlayerTurn},
    {"other-player-turn", OtherPlayerTurn},
    {"timer-tick-tok", TimerTickTok},
    {"new-player-joined", NewPlayerJoined},
    {"pack", Pack},
    {"side-show-request", SideShowRequest},
    {"side-show-accept", SideShowAccept},
    {"side-show-decline", SideShowDecline},
    {"side-show-winner", SideShowWinner},
    {"force-side-show", ForceSideShow},
    {"force-side-show-hit", ForceSideShowHit},
    {"player-winner", PlayerWinner},
    {"player-winner-other", PlayerWinnerOther},
    {"slot-roll", SlotRoll},
    {"slot-stop", SlotStop},
    {"slot-winner", SlotWinner},
    {"slot-winner-chips", SlotWinnerChips},
    {"slot-loose", SlotLoose},
};

const Entry* Find(std::string_view name) {
  for (const Entry& e : kScores)
    if (e.name == name) return &e;
  return nullptr;
}

// Multiplies attack, decay and taper; Render applies the voice's own level. With length 0.05 and
// decay 0.012, at t = 0.012 the attack is complete, the taper has not begun and the result is
// exp(-1), about 0.37.
float Envelope(const Voice& v, float t) {
  // With an attack the first sample is zero, so a voice starts without a click. The test avoids
  // dividing by zero.
  float level = v.attack > 0 ? std::min(1.f, t / v.attack) : 1.f;
  if (v.decay > 0) level *= std::exp(-t / v.decay);
  const float left = v.length - t;
  // Halves the level 2 ms before the end. The lower bound keeps it from turning negative should t
  // pass the length.
  if (left < kTaperSeconds) level *= std::max(0.f, left / kTaperSeconds);
  return level;
}

float Oscillator(Wave wave, double phase) {
  // Keeps only the fraction of the phase, so the waveforms below deal with 0 to 1.
  const double cycle = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return static_cast<float>(std::sin(2 * std::numbers::pi * cycle));
    // Gives -1 at cycle 0, 0 at 0.25, 1 at 0.5 and 0 again at 0.75.
    case Wave::Triangle: return static_cast<float>(1 - 4 * std::abs(cycle - 0.5));
    case Wave::Square: return cycle < 0.5 ? 1.f : -1.f;
    // Render makes noise itself, because it needs state from sample to sample.
    case Wave::Noise: break;
  }
  return 0.f;
}

// Adds one voice to what `out` already holds, so voices may overlap and their order hardly
// matters. `out` must be zeroed before the first.
void Render(const Voice& v, int rate, std::vector<float>& out) {
  const auto first = static_cast<std::size_t>(v.start * static_cast<float>(rate));
  const auto count = static_cast<std::size_t>(v.length * static_cast<float>(rate));
  // Counted in cycles and summed sample by sample. Computing hz * t instead would bend glides: a
  // sweep from 500 to 1000 Hz would really end at 1500 Hz.
  double phase = 0;
  float filtered = 0;
  // Pitch and start time enter the seed so that noise voices differ from one another yet repeat on
  // each run: 6000 Hz at 0.5 s adds 42500. Both must be non-negative, as converting a negative
  // float to unsigned is undefined.
  std::uint32_t noise = 0x9e3779b9u ^ static_cast<std::uint32_t>(v.from * 7 + v.start * 1000);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float hz = v.from + (v.to - v.from) * (t / v.length);
    float sample;
    if (v.wave == Wave::Noise) {
      noise = noise * 1664525u + 1013904223u;
      // 24 random bits divided by 2^23 give 0 to just under 2, shifted to the range from -1 to
      // just under 1.
      const float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.f;
      // Smoothing factor of a one-pole low-pass, worked out again for each sample because the
      // cut-off may glide. A 6000 Hz cut-off at 48000 Hz gives about 0.54; a lower cut-off gives a
      // smaller factor and a duller sound.
      const float k = 1.f - std::exp(-2.f * std::numbers::pi_v<float> * hz / static_cast<float>(rate));
      filtered += k * (white - filtered);
      sample = filtered;
    } else {
      phase += hz / rate;
      sample = Oscillator(v.wave, phase);
    }
    out[first + i] += v.level * Envelope(v, t) * sample;
  }
}

// Runs once all voices are mixed, as the peak of the sum is not known earlier. A peak of 1.2 gives
// a gain of 0.5, one of 0.3 a gain of 2.
void Normalise(std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  // Silent or empty clips stay as they are; the gain would otherwise divide by zero.
  if (peak <= 0) return;
  const float gain = kPeak / peak;
  for (float& s : samples) s *= gain;
}

}  // namespace

const std::vector<std::string_view>& SoundSynth::Names() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const Entry& e : kScores) all.push_back(e.name);
    return all;
  }();
  return names;
}

bool SoundSynth::Knows(std::string_view name) { return Find(name) != nullptr; }

SynthClip SoundSynth::Make(std::string_view name, int sampleRate) {
  SynthClip clip;
  // Zero and negative rates become 8000. Callers should read the rate from the clip, which may
  // differ from the one they asked for.
  clip.sampleRate = std::clamp(sampleRate, 8000, 384000);
  const Entry* entry = Find(name);
  if (!entry) return clip;
  const Score score = entry->score();
  clip.loops = score.loops;
  // The zero fill is what Render adds onto. Half a second at 48000 Hz gives 24000 samples.
  clip.samples.assign(static_cast<std::size_t>(score.seconds * static_cast<float>(clip.sampleRate)), 0.f);
  for (const Voice& v : score.voices) Render(v, clip.sampleRate, clip.samples);
  Normalise(clip.samples);
  return clip;
}

}  // namespace kp
