#pragma once
// The login screen, registered as "LoginScene": the social-login button ("FacebookButton")
// with the chips it brings, the guest button ("GuestButton"), and the blocked-account popup
// ("BlockedPopup") with its support-mail button. Everything it makes belongs to the scene; the
// login controller it drives is the context's.

namespace kp {

class GameContext;
class SceneManager;

class LoginScene {
 public:
  static void Register(SceneManager& scenes, GameContext& context);
};

}  // namespace kp
