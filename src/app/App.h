#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/SettingsStore.h"

namespace CLI {
class App;
}

namespace kp {

// The program: reads the command line, builds the engine, the scenes and the settings store,
// loads the first scene and runs the frame loop. main() makes one and runs it; it lives for
// the whole process. Later parts of the start-up (the window, the embedded server) hang here.
class App {
 public:
  struct Options {
    bool headless = false;     // no window, whatever the display
    std::uint64_t frames = 0;  // 0: run until asked to quit
    std::filesystem::path dataFolder;  // empty: the user's data folder
    bool autoplay = false;             // play games at a table with the TableBot, then exit
    AutoplayOptions autoplayOptions;
  };

  App();
  ~App();

  // Parses the command line and runs; returns the process exit code.
  int Run(int argc, char** argv);

  // The scene loaded first when nothing else is registered under that name.
  static constexpr const char* kBootScene = "Boot";

  // True when neither DISPLAY nor WAYLAND_DISPLAY names a display.
  static bool NoDisplay();

  const Options& GetOptions() const { return options_; }
  Engine& GetEngine() { return *engine_; }
  SceneManager& Scenes() { return *scenes_; }
  SettingsStore& Settings() { return *settings_; }

 private:
  void AddOptions(CLI::App& cli);
  void AddAutoplayOptions(CLI::App& cli);
  void StartAutoplay(const std::filesystem::path& folder);
  void Start();
  void RegisterScenes();
  std::uint64_t Loop();

  Options options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Autoplay> autoplay_;
  std::string firstScene_ = kBootScene;
};

}  // namespace kp
