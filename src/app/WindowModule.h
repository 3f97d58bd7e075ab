#pragma once
// Loads the window module (see AppWindow.h) into the program and opens a window with it. The
// module is looked for only beside the running program (the folder of /proc/self/exe), never
// through the loader's search path or the environment, so nothing outside the installation can
// stand in for it.

#include <filesystem>
#include <memory>

#include "app/AppWindow.h"

namespace kp {

class WindowModule {
 public:
  static constexpr const char* kFileName = "kesmarilo-window.so";

  // Where the module must be: beside the program's own file.
  static std::filesystem::path Path();

  // Loads the module on first use (it then stays for the life of the process) and opens a
  // window. Throws std::runtime_error when the module cannot be loaded or no window opens.
  static std::unique_ptr<AppWindow> OpenWindow(Engine& engine, SceneManager& scenes,
                                               bool softwareRenderer);

 private:
  static OpenWindowFunction Load();
};

}  // namespace kp
