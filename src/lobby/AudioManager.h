#pragma once
// The sound manager: plays every sound effect of the game by name through the platform's audio
// player, honouring the player's "Sound" switch, and vibrates through the vibration service
// while "Vibration" is on. One per GameContext: AudioManager::Make hands the first one to the
// context, which owns it for its whole life; a later Make gets the one that exists.

#include <string>
#include <string_view>
#include <vector>

#include "backend/GameContext.h"
#include "platform/scene/Component.h"

namespace kp {

class Image;

// One sound of the sound table (a setting of the build).
struct Sounds {
  std::string name;
  std::string clip;  // empty: the audio player makes the sound from its name
  float volume = 1.f;
  float pitch = 1.f;
  bool loop = false;
};

// Every sound the game plays, looping where the game stops them itself.
std::vector<Sounds> DefaultSoundTable();

class AudioManager final : public SoundEffects {
 public:
  // Stores "Sound" 1 and "Vibration" 1 when they are missing and makes one channel per sound.
  AudioManager(GameContext& context, std::vector<Sounds> sounds);

  static AudioManager& Make(GameContext& context, std::vector<Sounds> sounds = DefaultSoundTable());

  // From the start (a playing sound restarts) when "Sound" is 1.
  void PlaySound(std::string_view name) override;
  // Whatever "Sound" is.
  void StopSound(std::string_view name) override;
  // Once, when "Vibration" is 1.
  void PlayVibration() override;

  const std::vector<Sounds>& sounds() const { return sounds_; }

 private:
  const Sounds* Find(std::string_view name) const;

  GameContext& context_;
  std::vector<Sounds> sounds_;
};

// The sound switch of the settings panel.
class ToggleSounds : public Component {
 public:
  explicit ToggleSounds(GameContext& context) : context_(context) {}
  void OnEnable() override;
  void ToggleSound();

  std::string soundOn = "sound-on";
  std::string soundOff = "sound-off";
  Image* soundButtonImage = nullptr;

 private:
  void Show(bool on);
  GameContext& context_;
};

// The vibration switch of the settings panel.
class ToggleVibration : public Component {
 public:
  explicit ToggleVibration(GameContext& context) : context_(context) {}
  void OnEnable() override;
  void ToggleVibrations();

  std::string vibrationOn = "vibration-on";
  std::string vibrationOff = "vibration-off";
  Image* vibrationButtonImage = nullptr;

 private:
  void Show(bool on);
  GameContext& context_;
};

// For animation events.
class PlaySound : public Component {
 public:
  explicit PlaySound(GameContext& context) : context_(context) {}
  void PlaySoundWithName(std::string_view name) { context_.PlaySound(name); }
  void PlayBonusLoopSound() { context_.PlaySound("bonus-idle"); }

 private:
  GameContext& context_;
};

// Plays `_name` when its element is made.
class PlaySoundPrefabs : public Component {
 public:
  PlaySoundPrefabs(GameContext& context, std::string name)
      : _name(std::move(name)), context_(context) {}
  void Awake() override { context_.PlaySound(_name); }

  std::string _name;

 private:
  GameContext& context_;
};

}  // namespace kp
