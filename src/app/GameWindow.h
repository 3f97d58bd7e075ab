#pragma once
// The game's window on a desktop: opens the RenderWindow, pumps its input and draws it once a
// frame (in the engine's render phase, after everything of the frame has moved), ends the frame
// loop when the window is closed, and gives the app's services their window-drawn toast,
// alert, share sheet and browser.
//
// Lives in the window module, which the App loads to open it (WindowModule); owned by the App
// as its AppWindow, made after the engine and the scene manager and destroyed before them.

#include <filesystem>
#include <memory>

#include "app/AppWindow.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec.h"

namespace kp {

class Engine;
class RenderWindow;

class GameWindow final : public AppWindow {
 public:
  // Throws std::runtime_error when SDL cannot open the window, or only one nobody would see.
  GameWindow(Engine& engine, SceneManager& scenes, bool softwareRenderer);
  ~GameWindow() override;

  void InstallServices(Services& services) override;
  bool SaveScreenshot(const std::filesystem::path& path) override;
  Vec2 CentreInWindow(const ViewElement& element) const override;
  RenderWindow& Window() { return *window_; }

 private:
  SceneManager& scenes_;
  std::unique_ptr<RenderWindow> window_;
  Subscription frame_;
};

}  // namespace kp
