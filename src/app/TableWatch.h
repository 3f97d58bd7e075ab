#pragma once
// What an outside observer of the window needs to follow a game: once the local seat has been
// dealt, a screenshot of the window (and a "screenshot PATH" line on stdout); at each start of
// the local player's turn, where the Pack button lies in window pixels ("pack button at X Y");
// on the way to the table, where each start-up scene's buttons lie ("button NAME at X Y").
// The gui test waits for these lines and clicks where it is told, so the click goes through the
// real window, its canvas mapping and the input routing.
//
// Made by the App for a windowed session; it reads the table scene's view while one is up.
// Lives no longer than the session and the window it was given.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/Subscription.h"
#include "platform/core/Vec.h"

namespace kp {

class Engine;
class TableSession;
class ViewElement;

class TableWatch {
 public:
  struct Window {
    // Writes the window's last frame as a PNG; false when it could not.
    std::function<bool(const std::filesystem::path&)> saveScreenshot;
    // Where an element's centre lies in window pixels.
    std::function<Vec2(const ViewElement&)> centreInWindow;
  };

  // An empty `screenshot` takes none; `printTurns` false prints no turn lines.
  TableWatch(Engine& engine, TableSession& session, Window window,
             std::filesystem::path screenshot, bool printTurns);

 private:
  // Game seconds between the local seat's cards showing and the picture: the other seats'
  // cards and the deal's tweens come within them.
  static constexpr double kSettle = 1.0;

  void Look();
  bool LocalSeatDealt() const;
  bool LocalTurn() const;
  void TakeScreenshot();
  void PrintPackButton();
  // Called by the owner as each scene loads.
 public:
  void PrintSceneButtons(ViewElement& root);
  // Two seconds after each scene loads, a screenshot of it as `folder`/NAME.png.
  void ShootScenes(std::filesystem::path folder) { sceneFolder_ = std::move(folder); }
  void SceneLoaded(const std::string& name);

 private:

  Engine& engine_;
  TableSession& session_;
  Window window_;
  std::filesystem::path screenshot_;
  bool printTurns_;
  double dealtAt_ = -1;
  bool inTurn_ = false;
  std::filesystem::path sceneFolder_;
  std::string sceneToShoot_;
  double sceneShotAt_ = 0;
  Subscription update_;
};

}  // namespace kp
