/*
 * Plays named sounds through SDL_mixer, giving each name a mixer channel and a clip already in the
 * device's format. Opening the device fixes the rate, format and output count that later
 * conversions aim at, so it happens in the constructor, before any channel exists. CreateChannel
 * loads a file or falls back to a synthesised clip, and Play and Stop then work by channel index.
 * Without a device the same calls just keep a set of the loops that would be playing.
 */
#include "platform/audio/MixerAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/audio/SoundSynth.h"
#include "platform/services/Services.h"

namespace kp {
namespace {

constexpr int kRequestedRate = 44100;
constexpr int kChunkFrames = 1024;
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.f;

// SDL_mixer is one mixer per process; a second player stays silent rather than share it.
std::atomic<bool> mixerTaken{false};

// The flag is shared by the whole process, so several silent players still log one warning between
// them, with the first reason met.
void SayNoDeviceOnce(const std::string& why) {
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) spdlog::warn("audio: no sound device ({}); the game stays silent", why);
}

// Keeps the rates computed from the pitch finite and above zero: zero, negative and non-finite
// values become 1, and 10 becomes 4.
float SanePitch(float pitch) {
  if (!std::isfinite(pitch) || pitch <= 0.f) return 1.f;
  return std::clamp(pitch, kMinPitch, kMaxPitch);
}

// Maps 0..1 onto the mixer's 0..128, so 0.5 gives 64; a value that is not finite means full
// volume.
int MixerVolume(float volume) {
  if (!std::isfinite(volume)) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

// The chunk may point into data, which also holds a file resampled for its pitch, so data must not
// be changed while the chunk is in use.
struct MixerAudioPlayer::Channel {
  int index = -1;
  bool loop = false;
  Mix_Chunk* chunk = nullptr;
  std::vector<Uint8> data;  // the samples of a synthesised chunk (a loaded one owns its own)

  ~Channel() { Release(); }
  void Release() {
    // The chunk goes first, since it may still refer to the samples cleared below.
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
    data.clear();
  }
};

MixerAudioPlayer::MixerAudioPlayer() { OpenDevice(); }

MixerAudioPlayer::~MixerAudioPlayer() {
  if (audioWithoutDevice_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // A player that never got the device stops here, and so leaves alone a mixer held by another
  // player.
  if (!device_) return;
  Mix_HaltChannel(-1);
  // Chunks are freed while the mixer is still open, and the claim on the mixer is given up last,
  // once everything is closed.
  channels_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mixerTaken = false;
}

void MixerAudioPlayer::OpenDevice() {
  // The exchange claims the mixer in one step. The failure paths below give the claim back, so a
  // later player can try again.
  if (mixerTaken.exchange(true)) {
    SayNoDeviceOnce("another player holds the mixer");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoDeviceOnce(SDL_GetError());
    mixerTaken = false;
    return;
  }
  if (Mix_OpenAudio(kRequestedRate, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
    SayNoDeviceOnce(Mix_GetError());
    // SDL's audio stays up until the player ends: ending it here waits out the sleep of its
    // device watch (ALSA's: up to 100 ms), which would hold up the first frame.
    audioWithoutDevice_ = true;
    mixerTaken = false;
    return;
  }
  // The device may not grant what was asked for, so the actual values are read back and used for
  // all conversions.
  Uint16 format = 0;
  Mix_QuerySpec(&rate_, &format, &outputs_);
  format_ = format;
  // Drops the mixer's default channels; CreateChannel then grows the count with each new name.
  Mix_AllocateChannels(0);
  device_ = true;
  spdlog::info("audio: {} Hz, {} outputs, driver {}", rate_, outputs_,
               SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}

void MixerAudioPlayer::CreateChannel(const SoundChannel& settings) {
  auto [it, added] = channels_.try_emplace(settings.name, nullptr);
  if (added) {
    it->second = std::make_unique<Channel>();
    // Names are not removed while the player lives, so the count gives a unique index: the third
    // name gets index 2, and three mixer channels are allocated. Creating a known name again keeps
    // its index, and its sound is halted before the clip is replaced.
    it->second->index = static_cast<int>(channels_.size()) - 1;
    if (device_) Mix_AllocateChannels(static_cast<int>(channels_.size()));
  } else if (device_) {
    Mix_HaltChannel(it->second->index);
  }
  Channel& channel = *it->second;
  channel.loop = settings.loop;
  silentLoops_.erase(settings.name);
  if (device_) LoadClip(channel, settings);
}

void MixerAudioPlayer::LoadClip(Channel& channel, const SoundChannel& settings) {
  channel.Release();
  // The synthesised clip also steps in when a file loads but its conversion fails.
  if (settings.clip.empty() || !LoadFile(channel, settings)) LoadSynthesised(channel, settings);
  // The volume is set on the chunk, which belongs to this channel alone.
  if (channel.chunk) Mix_VolumeChunk(channel.chunk, MixerVolume(settings.volume));
}

// A file comes in the device's format; its pitch is had by resampling it as if it had been
// recorded at pitch times the device's rate.
bool MixerAudioPlayer::LoadFile(Channel& channel, const SoundChannel& settings) {
  Mix_Chunk* loaded = Mix_LoadWAV(settings.clip.c_str());
  if (!loaded) {
    spdlog::warn("audio: {} does not load ({}); its sound is made instead", settings.clip,
                 Mix_GetError());
    return false;
  }
  const float pitch = SanePitch(settings.pitch);
  if (pitch == 1.f) {
    channel.chunk = loaded;
    return true;
  }
  // At pitch 2 on a 44100 Hz device the samples are declared as 88200 Hz, so the conversion halves
  // their number and the sound plays an octave higher in half the time.
  const bool converted =
      Convert(channel, settings.name, loaded->abuf, loaded->alen, format_, outputs_,
              static_cast<int>(std::lround(static_cast<float>(rate_) * pitch)));
  // Convert works on its own copy, so the loaded chunk is freed whether or not it succeeded.
  Mix_FreeChunk(loaded);
  return converted;
}

// The clip is made at rate / pitch and played at the device's rate, which raises (or lowers)
// the pitch and shortens (or lengthens) it as a faster (or slower) playback would.
void MixerAudioPlayer::LoadSynthesised(Channel& channel, const SoundChannel& settings) {
  const float pitch = SanePitch(settings.pitch);
  SynthClip clip = SoundSynth::Make(settings.name, static_cast<int>(std::lround(rate_ / pitch)));
  if (clip.samples.empty()) {
    spdlog::warn("audio: no sound is made for \"{}\"", settings.name);
    return;
  }
  // The device's rate is passed although the clip was made at another, and that is what shifts the
  // pitch: at pitch 2 a clip made at 22050 Hz is played as 44100 Hz. The conversion changes just
  // the sample format and the number of outputs.
  Convert(channel, settings.name, reinterpret_cast<const Uint8*>(clip.samples.data()),
          clip.samples.size() * sizeof(float), AUDIO_F32SYS, 1, rate_);
}

bool MixerAudioPlayer::Convert(Channel& channel, const std::string& name, const Uint8* bytes,
                               std::size_t length, unsigned short format, int outputs,
                               int rate) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(outputs), rate, format_,
                        static_cast<Uint8>(outputs_), rate_) < 0) {
    spdlog::warn("audio: \"{}\" cannot be converted for the device: {}", name, SDL_GetError());
    return false;
  }
  cvt.len = static_cast<int>(length);
  // SDL converts in place, and the data can grow on the way, so the buffer is sized for the
  // largest step and not for the input.
  channel.data.assign(length * static_cast<std::size_t>(std::max(1, cvt.len_mult)), 0);
  std::memcpy(channel.data.data(), bytes, length);
  cvt.buf = channel.data.data();
  if (SDL_ConvertAudio(&cvt) != 0) {
    spdlog::warn("audio: converting \"{}\" failed: {}", name, SDL_GetError());
    channel.data.clear();
    return false;
  }
  // Cut to the converted length before the chunk is made, because the chunk keeps a pointer into
  // this buffer instead of copying it.
  channel.data.resize(static_cast<std::size_t>(cvt.len_cvt));
  channel.chunk = Mix_QuickLoad_RAW(channel.data.data(), static_cast<Uint32>(channel.data.size()));
  return channel.chunk != nullptr;
}

MixerAudioPlayer::Channel* MixerAudioPlayer::Find(std::string_view name) {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second.get();
}

const MixerAudioPlayer::Channel* MixerAudioPlayer::Find(std::string_view name) const {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second.get();
}

void MixerAudioPlayer::Play(std::string_view name) {
  Channel* channel = Find(name);
  if (!channel) return;
  if (!device_) {
    // Just loops are remembered: without a device there is no clip whose end could finish a single
    // sound, so that one never counts as playing.
    if (channel->loop) silentLoops_.emplace(name);
    return;
  }
  if (!channel->chunk) return;
  // Playing on the channel's own mixer channel halts what it played: a sound restarts.
  if (Mix_PlayChannel(channel->index, channel->chunk, channel->loop ? -1 : 0) < 0)
    spdlog::debug("audio: \"{}\" does not play: {}", name, Mix_GetError());
}

void MixerAudioPlayer::Stop(std::string_view name) {
  Channel* channel = Find(name);
  if (!channel) return;
  if (device_) Mix_HaltChannel(channel->index);
  if (auto it = silentLoops_.find(name); it != silentLoops_.end()) silentLoops_.erase(it);
}

bool MixerAudioPlayer::IsPlaying(std::string_view name) const {
  const Channel* channel = Find(name);
  if (!channel) return false;
  if (!device_) return silentLoops_.count(name) > 0;
  return Mix_Playing(channel->index) != 0;
}

float MixerAudioPlayer::ClipSeconds(std::string_view name) const {
  const Channel* channel = Find(name);
  if (!channel || !channel->chunk || rate_ <= 0 || outputs_ <= 0) return 0.f;
  // For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes, so 176400 bytes at 44100 Hz last 1 s.
  const int bytesPerFrame = SDL_AUDIO_BITSIZE(format_) / 8 * outputs_;
  return static_cast<float>(channel->chunk->alen) / static_cast<float>(bytesPerFrame * rate_);
}

// The new player is built before the old one is let go, so the mixer must be free at the time of
// the call for the new player to get the device.
void InstallMixerAudio(Services& services) { services.audio = std::make_unique<MixerAudioPlayer>(); }

}  // namespace kp
