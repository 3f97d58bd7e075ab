#pragma once
// What the game's process-wide objects (the REST gateway `URL`, the global state `GameManager`,
// the analytics wrapper, the sound manager) are reached through. The app builds one context for
// its whole run; a test builds a fresh one, with a manual clock and fake services, and nothing
// leaks from one test to the next. The context owns the process-wide objects and destroys them
// in reverse order of their making; the engine, store, Http, services and deployment settings
// it refers to belong to whoever built the context and must outlive it.
//
// Each process-wide object comes alive once: the first Make call makes it, every later call
// (a scene loaded again that carries another copy) gets the one that exists.

#include <filesystem>
#include <memory>
#include <string_view>

namespace kp {

class Engine;
class SceneManager;
class SettingsStore;
class Http;
struct Services;
struct DeploymentSettings;
class URL;
class GameManager;
class AnalyticsManager;
class LoginManager;
class LocalizationManager;
struct GameManagerSettings;

// The sound manager as the lower layers reach it (it lives in the lobby, above them).
class SoundEffects {
 public:
  virtual ~SoundEffects() = default;
  virtual void PlaySound(std::string_view name) = 0;
  virtual void StopSound(std::string_view name) = 0;
  virtual void PlayVibration() = 0;
};

class GameContext {
 public:
  GameContext(Engine& engine, SceneManager& scenes, SettingsStore& settings, Http& http,
              Services& services, const DeploymentSettings& deployment);
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  Engine& engine;
  SceneManager& scenes;
  SettingsStore& settings;
  Http& http;
  Services& services;
  const DeploymentSettings& deployment;

  // Null until made.
  URL* url = nullptr;
  AnalyticsManager* analytics = nullptr;
  GameManager* gameManager = nullptr;
  SoundEffects* sound = nullptr;

  // Make the global state first: the gateway writes its first debug line as it is made, and
  // debug lines follow the global state's isDebuging.
  URL& MakeURL();
  AnalyticsManager& MakeAnalytics();
  // The global state and its companions sit on an element "GameManager" of the scene manager's
  // persistent root, made here, so they survive scene loads.
  GameManager& MakeGameManager(const GameManagerSettings& settings);
  // The login controller, a companion of the global state (made first), which points to it.
  LoginManager& MakeLoginManager();
  // The text tables, read from the app's read-only data folder (the first call's folder).
  LocalizationManager& MakeLocalizationManager(const std::filesystem::path& readOnlyFolder);
  LocalizationManager* localization = nullptr;
  // Keeps the first sound manager handed in; a later one is destroyed at once. Returns the kept.
  SoundEffects& AdoptSound(std::unique_ptr<SoundEffects> candidate);

  // Plays through the sound manager when there is one.
  void PlaySound(std::string_view name) const;

 private:
  std::unique_ptr<SoundEffects> ownedSound_;
  std::unique_ptr<URL> ownedUrl_;
  std::unique_ptr<AnalyticsManager> ownedAnalytics_;
  std::unique_ptr<GameManager> ownedGameManager_;
  std::unique_ptr<LoginManager> ownedLoginManager_;
  std::unique_ptr<LocalizationManager> ownedLocalization_;
};

}  // namespace kp
