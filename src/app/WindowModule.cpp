/*
 * Finds the shared library, resolves its one entry function and calls it to make a window.
 * OpenWindow() relies on Load(), and Load() on Path(); a failure at any step ends in a
 * std::runtime_error carrying the reason.
 */
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace kp {

namespace {

std::string LoaderError() {
  // dlerror() clears the message as it returns it, so it is read once, and it may return null,
  // which std::string must not be built from.
  const char* why = dlerror();
  return why ? why : "unknown error";
}

}  // namespace

std::filesystem::path WindowModule::Path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find the program's own file: " + error.message());
  return program.parent_path() / kFileName;
}

// Never unloaded: SDL and the audio and desktop libraries it pulls in leave threads and exit
// handlers behind that would run into unmapped code.
OpenWindowFunction WindowModule::Load() {
  static OpenWindowFunction open = nullptr;
  // Set only after both lookup steps succeeded, so a failed load is tried afresh on the next call.
  if (open) return open;
  const std::filesystem::path path = Path();
  // RTLD_NOW makes an unresolved symbol fail here instead of at its first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error("cannot load the window module: " + LoaderError());
  void* entry = dlsym(module, kOpenWindowSymbol);
  if (!entry)
    throw std::runtime_error("the window module " + path.string() + " has no " +
                             kOpenWindowSymbol + ": " + LoaderError());
  open = reinterpret_cast<OpenWindowFunction>(entry);
  return open;
}

std::unique_ptr<AppWindow> WindowModule::OpenWindow(Engine& engine, SceneManager& scenes,
                                                    bool softwareRenderer) {
  const OpenWindowFunction open = Load();
  std::string error;
  std::unique_ptr<AppWindow> window(open(engine, scenes, softwareRenderer, error));
  if (!window) throw std::runtime_error(error.empty() ? "no window opened" : error);
  return window;
}

}  // namespace kp
