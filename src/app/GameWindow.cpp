#include "app/GameWindow.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>

#include "platform/audio/MixerAudioPlayer.h"
#include "platform/core/Engine.h"
#include "platform/desktop/WindowServices.h"
#include "platform/render/RenderWindow.h"
#include "platform/scene/SceneManager.h"

namespace kp {

GameWindow::GameWindow(Engine& engine, SceneManager& scenes, bool softwareRenderer)
    : scenes_(scenes) {
  // SDL would back a software-drawn window with an OpenGL texture where it can, which loads
  // the whole GL stack (on Mesa, LLVM: some 60 MB resident) for nothing: the X server's shared
  // memory images carry the frame as well.
  if (softwareRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  RenderWindowOptions options;
  options.title = "Kesmarilo";
  options.software = softwareRenderer;
  window_ = std::make_unique<RenderWindow>(engine, scenes, options);
  RefuseInvisibleWindow();
  spdlog::info("window open on {} ({} renderer)", SDL_GetCurrentVideoDriver(),
               window_->IsSoftware() ? "software" : "accelerated");
  frame_ = engine.Add(Engine::Phase::Render, [this] { window_->Frame(); });
}

// When no display answers, SDL falls back to drivers that draw into memory: a window nobody
// sees, at a table where nobody plays. Unless those were asked for by name, that is no window.
void GameWindow::RefuseInvisibleWindow() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return;
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return;
  window_.reset();
  throw std::runtime_error("no display answered; SDL offered only its " + driver + " driver");
}

GameWindow::~GameWindow() {
  frame_.Reset();
  window_.reset();
}

void GameWindow::InstallServices(Services& services) {
  InstallWindowServices(services, scenes_.PersistentRoot());
  InstallMixerAudio(services);
}

bool GameWindow::SaveScreenshot(const std::filesystem::path& path) {
  return window_->SaveScreenshot(path);
}

Vec2 GameWindow::CanvasToWindow(Vec2 canvasPoint) const {
  return window_->CanvasToWindow(canvasPoint);
}

}  // namespace kp
