#pragma once
// The game's window on a desktop: opens the RenderWindow, pumps its input and draws it once a
// frame (in the engine's render phase, after everything of the frame has moved), ends the frame
// loop when the window is closed, and gives the app's services their window-drawn toast,
// alert, share sheet and browser.
//
// Owned by the App, made after the engine and the scene manager and destroyed before them.

#include <filesystem>
#include <memory>

#include "platform/core/Subscription.h"
#include "platform/core/Vec.h"

namespace kp {

class Engine;
class RenderWindow;
class SceneManager;
struct Services;

class GameWindow {
 public:
  // Throws std::runtime_error when SDL cannot open the window, or only one nobody would see.
  GameWindow(Engine& engine, SceneManager& scenes, bool softwareRenderer);
  ~GameWindow();

  // Before the sound manager is made: it makes its channels on the player it finds.
  void InstallServices(Services& services);

  bool SaveScreenshot(const std::filesystem::path& path);
  Vec2 CanvasToWindow(Vec2 canvasPoint) const;
  RenderWindow& Window() { return *window_; }

 private:
  SceneManager& scenes_;
  std::unique_ptr<RenderWindow> window_;
  Subscription frame_;
};

}  // namespace kp
