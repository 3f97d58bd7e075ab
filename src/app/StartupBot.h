#pragma once
// Presses the start-up road's buttons as a player would, a frame after each scene comes up: the
// language on a first run, then the guest login (or the social one). A login screen that logs
// in by itself (a remembered social player) gets no press. A login that ends back on the login
// screen, its overlay hidden (cancelled, refused), is reported as a failure: a bot has nothing
// else to try. Autoplay and the private table's friend both walk the road through one of these.
//
// Owned by whoever walks the road; it listens to the scene manager it was given, which must
// outlive it or be told nothing after it ends (the listener checks that this object is alive).

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Subscription.h"

namespace kp {

class Engine;
class SceneManager;

class StartupBot {
 public:
  using OnFailed = std::function<void(const std::string& why)>;

  // `language` is "en" or "hi": the button pressed when the language choice comes up.
  StartupBot(Engine& engine, SceneManager& scenes, std::string language, OnFailed onFailed);

  // The social login's button instead of the guest's.
  void UseSocialLogin() { loginButton_ = "FacebookButton"; }
  // Asked as the login screen comes up: true when it logs in by itself; `overlayShown` tells
  // whether the login's loading overlay is up, which the bot watches on the login screen.
  void WatchLogin(std::function<bool()> logsInByItself, std::function<bool()> overlayShown);

 private:
  void OnSceneLoaded(const std::string& name);
  void PressPending();
  void WatchLoginScreen();

  SceneManager& scenes_;
  std::string language_;
  OnFailed onFailed_;
  std::string loginButton_ = "GuestButton";
  std::function<bool()> logsInByItself_;
  std::function<bool()> overlayShown_;
  bool onLoginScreen_ = false;
  bool overlaySeen_ = false;
  std::string pendingPress_;
  Subscription update_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kp
