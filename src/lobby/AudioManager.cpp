/*
 * Builds the sound table, keeps the player's two switches in the settings store and turns names
 * into calls on the audio player. The constructor seeds missing switches and opens the channels,
 * so it has to run before a name can play. The toggles write the same two keys that the manager
 * reads at the moment of each play, so a flip takes effect at the next sound or vibration without
 * any message between them.
 */
#include "lobby/AudioManager.h"

#include <memory>
#include <stdexcept>

#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "platform/scene/Image.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"

namespace kp {
namespace {

constexpr std::string_view kSound = settings_keys::kSound;
constexpr std::string_view kVibration = settings_keys::kVibration;

// A switch is on for any non-zero value; flipping stores 0 or 1 and returns whether it is on.
bool FlipSwitch(SettingsStore& settings, std::string_view key) {
  const bool on = settings.GetInt(key, 0) == 0;
  settings.SetInt(key, on ? 1 : 0);
  return on;
}

void ShowSwitch(Image* image, const std::string& sprite) {
  if (image) image->sprite = sprite;
}

}  // namespace

std::vector<Sounds> DefaultSoundTable() {
  std::vector<Sounds> table;
  for (const char* name :
       {"click", "close-popup", "bonus-idle", "bonus-open", "bonus-impact", "card-distribution",
        "local-player-turn", "other-player-turn", "timer-tick-tok", "new-player-joined", "pack",
        "side-show-request", "side-show-accept", "side-show-decline", "side-show-winner",
        "force-side-show", "force-side-show-hit", "player-winner", "player-winner-other",
        "slot-roll", "slot-stop", "slot-winner", "slot-winner-chips", "slot-loose"}) {
    const std::string_view n = name;
    table.push_back({name, "", 1.f, 1.f, n == "bonus-idle" || n == "timer-tick-tok" || n == "slot-roll"});
  }
  return table;
}

AudioManager::AudioManager(GameContext& context, std::vector<Sounds> sounds)
    : context_(context), sounds_(std::move(sounds)) {
  // Only a missing key is written, so a switch the player turned off stays off. The reads below
  // fall back to 0, so without this a first start would be silent.
  if (!context_.settings.HasKey(kSound)) context_.settings.SetInt(kSound, 1);
  if (!context_.settings.HasKey(kVibration)) context_.settings.SetInt(kVibration, 1);
  for (const Sounds& s : sounds_)
    context_.services.audio->CreateChannel({s.name, s.clip, s.volume, s.pitch, s.loop});
}

AudioManager& AudioManager::Make(GameContext& context, std::vector<Sounds> sounds) {
  // When a manager exists already, the `sounds` argument is dropped and the first table stays in
  // force.
  if (!context.sound) context.AdoptSound(std::make_unique<AudioManager>(context, std::move(sounds)));
  // The context holds the base type, so another implementation of it yields null here and is
  // refused.
  auto* kept = dynamic_cast<AudioManager*>(context.sound);
  if (!kept) throw std::logic_error("the context already holds another sound manager");
  return *kept;
}

const Sounds* AudioManager::Find(std::string_view name) const {
  for (const Sounds& s : sounds_)
    if (s.name == name) return &s;
  if (context_.url) context_.url->DebugPrint("Sound " + std::string(name) + " not found!");
  return nullptr;
}

void AudioManager::PlaySound(std::string_view name) {
  // The name is looked up first, so an unknown one is reported even while the sound is off.
  if (Find(name) && context_.settings.GetInt(kSound, 0) == 1) context_.services.audio->Play(name);
}

void AudioManager::StopSound(std::string_view name) {
  if (Find(name)) context_.services.audio->Stop(name);
}

void AudioManager::PlayVibration() {
  if (context_.settings.GetInt(kVibration, 0) == 1) context_.services.vibration->Vibrate();
}

void ToggleSounds::OnEnable() { Show(context_.settings.GetInt(kSound, 0) != 0); }

void ToggleSounds::ToggleSound() {
  const bool on = FlipSwitch(context_.settings, kSound);
  Show(on);
  // The new state is stored before this call, and PlaySound reads it: switching on clicks,
  // switching off stays silent.
  if (on) context_.PlaySound("click");
}

void ToggleSounds::Show(bool on) { ShowSwitch(soundButtonImage, on ? soundOn : soundOff); }

void ToggleVibration::OnEnable() { Show(context_.settings.GetInt(kVibration, 0) != 0); }

void ToggleVibration::ToggleVibrations() {
  const bool on = FlipSwitch(context_.settings, kVibration);
  Show(on);
  if (on && context_.sound) context_.sound->PlayVibration();
}

void ToggleVibration::Show(bool on) {
  ShowSwitch(vibrationButtonImage, on ? vibrationOn : vibrationOff);
}

}  // namespace kp
