#pragma once
// What the command line and the configuration file ask of the program, and the choices made
// from them before anything starts: window or not, a player or a bot, which server. A plain
// value; the App reads it once at start-up.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/Autoplay.h"

namespace CLI {
class App;
}

namespace kp {

struct AppOptions {
  bool headless = false;     // no window, whatever the display
  std::uint64_t frames = 0;  // 0: run until asked to quit
  std::filesystem::path dataFolder;  // empty: the user's data folder
  bool autoplay = false;             // play games at a table with the TableBot, then exit
  // The games, the table and the server; the windowed player's session uses the same.
  AutoplayOptions autoplayOptions;
  std::string configFile;  // TOML with a [deployment] table
  bool softwareRenderer = false;
  std::filesystem::path screenshotWhenDealt;
  std::filesystem::path sceneScreenshots;  // a folder: each scene as NAME.png
  bool printTurns = false;
  std::filesystem::path screenshotMenu;
  bool printMenu = false;
  int slots = 0;  // > 0: from the menu to the slots (that many spins with --autoplay)
  std::filesystem::path screenshotSlots;
  std::filesystem::path screenshotStore;

  // Every option of the program, bound to the fields above.
  void AddTo(CLI::App& cli);
  // Without a display there is no window; without a window nobody can play, so a bot does.
  void ChooseMode(bool displayPresent);
  // The configuration file's deployment settings; its server, key, IV and CA count where the
  // command line left them unset. Throws DeploymentError for a file that cannot be read or is
  // not the expected TOML.
  void ReadConfigFile();
};

}  // namespace kp
