#pragma once
// What the App asks of its window. The window, its renderer, the desktop's window-drawn
// services and the mixer's sound live in a module of their own (kesmarilo-window.so, beside the
// program), which the program loads only when it opens a window: a headless run never maps SDL
// and the seventy-odd libraries it brings. The module takes the engine, the scene manager and
// the services from the program itself and has no copy of them.
//
// Made through WindowModule::OpenWindow; owned by the App, destroyed before the engine and the
// scene manager it was given.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/Vec.h"

namespace kp {

class Engine;
class SceneManager;
struct Services;
class ViewElement;

class AppWindow {
 public:
  virtual ~AppWindow() = default;

  // Before the sound manager is made: it makes its channels on the player it finds.
  virtual void InstallServices(Services& services) = 0;
  virtual bool SaveScreenshot(const std::filesystem::path& path) = 0;
  // Where the centre of the element's rect (as drawn, after every turn and scale) lies in
  // window pixels, through the current letterbox.
  virtual Vec2 CentreInWindow(const ViewElement& element) const = 0;
};

// The module's one entry point, exported under the name kOpenWindowSymbol: a new window, or
// null with `error` saying why none opened (no exception crosses the module's edge).
using OpenWindowFunction = AppWindow* (*)(Engine& engine, SceneManager& scenes,
                                          bool softwareRenderer, std::string& error);
inline constexpr const char* kOpenWindowSymbol = "kp_open_game_window";

}  // namespace kp
