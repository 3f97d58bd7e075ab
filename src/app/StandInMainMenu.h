#pragma once
// A stand-in for the main menu, registered under its scene name until the lobby is built: it
// shows "Finding a table..." and hands over to its owner, which asks the server for a table of
// the session's kind (or, coming back from a table, decides what comes next). Kept in this one
// place so the real menu replaces it by registering itself instead.

#include <functional>
#include <string>

namespace kp {

class SceneManager;

class StandInMainMenu {
 public:
  // `onShown` runs each time the scene has been built.
  static void Register(SceneManager& scenes, const std::string& name,
                       std::function<void()> onShown);
};

}  // namespace kp
