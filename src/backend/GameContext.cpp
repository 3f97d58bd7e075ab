/*
 * Makes the game's process-wide objects on first request, hands the same ones out afterwards and
 * takes them down in a fixed order. Each Make method fills a private owning pointer and, except
 * for the login manager, a public raw pointer that the rest of the code reads and tests for null.
 * The global state comes before the login manager, which is linked to it only if it already
 * exists.
 */
#include "backend/GameContext.h"

#include "backend/AnalyticsManager.h"
#include "backend/DeploymentSettings.h"
#include "backend/GameManager.h"
#include "backend/LocalizationManager.h"
#include "backend/LoginManager.h"
#include "backend/URL.h"
#include "platform/scene/SceneManager.h"

namespace kp {

GameContext::GameContext(Engine& e, SceneManager& sm, SettingsStore& s, Http& h, Services& sv,
                         const DeploymentSettings& d)
    : engine(e), scenes(sm), settings(s), http(h), services(sv), deployment(d) {}

GameContext::~GameContext() {
  // The global state's answers and timers refer to the others: it goes first, after the
  // companion that refers to it.
  ownedLoginManager_.reset();
  ownedLocalization_.reset();
  localization = nullptr;
  ownedGameManager_.reset();
  // Cleared right after its owner, like the other raw pointers, so a null check made by an object
  // destroyed later finds it gone.
  gameManager = nullptr;
  ownedAnalytics_.reset();
  analytics = nullptr;
  ownedUrl_.reset();
  url = nullptr;
  ownedSound_.reset();
  sound = nullptr;
}

URL& GameContext::MakeURL() {
  if (!ownedUrl_) {
    ownedUrl_ = std::make_unique<URL>(*this, deployment.serverBaseAddress, deployment.port);
    url = ownedUrl_.get();
  }
  return *url;
}

AnalyticsManager& GameContext::MakeAnalytics() {
  if (!ownedAnalytics_) {
    ownedAnalytics_ = std::make_unique<AnalyticsManager>(*this);
    analytics = ownedAnalytics_.get();
  }
  return *analytics;
}

GameManager& GameContext::MakeGameManager(const GameManagerSettings& s) {
  if (!ownedGameManager_) {
    ViewElement& home = scenes.PersistentRoot().CreateChild("GameManager");
    ownedGameManager_ = std::make_unique<GameManager>(*this, s, home);
    // Set before Awake, so code that Awake reaches already finds the global state in the context.
    gameManager = ownedGameManager_.get();
    gameManager->Awake();
  }
  return *gameManager;
}

LoginManager& GameContext::MakeLoginManager() {
  if (!ownedLoginManager_) {
    ownedLoginManager_ = std::make_unique<LoginManager>(*this);
    // A global state made after this call would not get the link from here.
    if (gameManager) gameManager->loginManager = ownedLoginManager_.get();
  }
  return *ownedLoginManager_;
}

LocalizationManager& GameContext::MakeLocalizationManager(const std::filesystem::path& folder) {
  if (!ownedLocalization_) {
    ownedLocalization_ = std::make_unique<LocalizationManager>(*this, folder);
    localization = ownedLocalization_.get();
  }
  return *localization;
}

SoundEffects& GameContext::AdoptSound(std::unique_ptr<SoundEffects> candidate) {
  if (!ownedSound_) {
    ownedSound_ = std::move(candidate);
    sound = ownedSound_.get();
  }
  return *sound;
}

void GameContext::PlaySound(std::string_view name) const {
  if (sound) sound->PlaySound(name);
}

}  // namespace kp
