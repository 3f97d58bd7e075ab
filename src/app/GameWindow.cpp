#include "app/GameWindow.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>

#include "platform/audio/MixerAudioPlayer.h"
#include "platform/core/Engine.h"
#include "platform/desktop/WindowServices.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/RenderWindow.h"
#include "platform/scene/SceneManager.h"

namespace kp {

namespace {

// When no display answers, SDL falls back to drivers that draw into memory: a window nobody
// sees, at a table where nobody plays. Unless those were asked for by name, that is no window.
// Checked before the window exists, so such a driver never loads a GL stack. On success SDL's
// video stays up, one use counted for the caller to end: the window's own start then finds it
// running, so the display's connection and input method are opened once, not twice.
void StartVisibleVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return;
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current ? current : "";
  if (driver != "offscreen" && driver != "dummy") return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  throw std::runtime_error("no display answered; SDL offered only its " + driver + " driver");
}

// Ends the use StartVisibleVideo counted, however the window's start went.
struct VideoStarted {
  ~VideoStarted() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

}  // namespace

GameWindow::GameWindow(Engine& engine, SceneManager& scenes, bool softwareRenderer)
    : scenes_(scenes) {
  // SDL would back a software-drawn window with an OpenGL texture where it can, which loads
  // the whole GL stack (on Mesa, LLVM: some 60 MB resident) for nothing: the X server's shared
  // memory images carry the frame as well.
  if (softwareRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  RenderWindowOptions options;
  options.title = "Kesmarilo";
  options.software = softwareRenderer;
  StartVisibleVideo();
  const VideoStarted started;
  window_ = std::make_unique<RenderWindow>(engine, scenes, options);
  spdlog::info("window open on {} ({} renderer)", SDL_GetCurrentVideoDriver(),
               window_->IsSoftware() ? "software" : "accelerated");
  frame_ = engine.Add(Engine::Phase::Render, [this] { window_->Frame(); });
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

Vec2 GameWindow::CentreInWindow(const ViewElement& element) const {
  const Quad q = WorldQuad(element);
  const Vec2 centre{(q[0].x + q[1].x + q[2].x + q[3].x) / 4,
                    (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
  return window_->CanvasToWindow(centre);
}


}  // namespace kp

// The window module's entry point (see AppWindow.h).
extern "C" __attribute__((visibility("default"))) kp::AppWindow* kp_open_game_window(
    kp::Engine& engine, kp::SceneManager& scenes, bool softwareRenderer, std::string& error) {
  try {
    return new kp::GameWindow(engine, scenes, softwareRenderer);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}
