#pragma once
// The audio player on SDL2_mixer. Each channel gets a mixer channel of its own and a clip: the
// file it names, or (empty name, or a file that does not load) the synthesised sound of its
// name; either at the channel's pitch (0.25 to 4, as faster or slower playback), made once when
// the channel is created. Volume 0..1 is the channel's; a looping channel repeats until stopped.
// Whether a sound may play at all is the sound manager's business ("Sound" is read there): this
// player plays what it is told, and turning sound off stops nothing that plays.
//
// When no audio device opens (CI, Xvfb, a second player in the same process), the player says
// so once in the log and stays silent, never failing: channels are still made and a looping
// channel counts as playing from Play to Stop, as it would with a device.
//
// One per process: owned by the Services bundle, and made before the sound manager creates its
// channels (see InstallMixerAudio). It opens and closes SDL's audio subsystem itself.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/AudioPlayer.h"

struct Mix_Chunk;

namespace kp {

struct Services;

class MixerAudioPlayer final : public AudioPlayer {
 public:
  MixerAudioPlayer();
  ~MixerAudioPlayer() override;
  MixerAudioPlayer(const MixerAudioPlayer&) = delete;
  MixerAudioPlayer& operator=(const MixerAudioPlayer&) = delete;

  void CreateChannel(const SoundChannel& channel) override;
  void Play(std::string_view name) override;
  void Stop(std::string_view name) override;
  bool IsPlaying(std::string_view name) const override;

  bool HasDevice() const { return device_; }
  // Length of the channel's clip in seconds at the device's rate (0: none, or no device).
  float ClipSeconds(std::string_view name) const;

 private:
  struct Channel;

  void OpenDevice();
  void LoadClip(Channel& channel, const SoundChannel& settings);
  bool LoadFile(Channel& channel, const SoundChannel& settings);
  void LoadSynthesised(Channel& channel, const SoundChannel& settings);
  // Makes the channel's chunk from samples in another format, at the device's.
  bool Convert(Channel& channel, const std::string& name, const unsigned char* bytes,
               std::size_t length, unsigned short format, int outputs, int rate);
  Channel* Find(std::string_view name);
  const Channel* Find(std::string_view name) const;

  bool device_ = false;
  bool audioWithoutDevice_ = false;  // SDL's audio started, but no device opened
  int rate_ = 0;
  unsigned short format_ = 0;
  int outputs_ = 0;
  std::map<std::string, std::unique_ptr<Channel>, std::less<>> channels_;
  std::set<std::string, std::less<>> silentLoops_;  // playing, without a device
};

// Puts a MixerAudioPlayer into the bundle in place of its audio player. Call it before the
// sound manager is made: channels created on the player it replaces are lost.
void InstallMixerAudio(Services& services);

}  // namespace kp
