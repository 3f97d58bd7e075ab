#pragma once
// Sound channels by name. A channel is made once per sound from its settings and then started
// from the beginning and stopped by name. Owned by the Services bundle.

#include <string>
#include <string_view>

namespace kp {

struct SoundChannel {
  std::string name;
  std::string clip;  // a file, or empty for a sound the player makes from the name itself
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
};

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void CreateChannel(const SoundChannel& channel) = 0;
  // Starts from the beginning, restarting a channel that is playing.
  virtual void Play(std::string_view name) = 0;
  virtual void Stop(std::string_view name) = 0;
  virtual bool IsPlaying(std::string_view name) const = 0;
};

}  // namespace kp
