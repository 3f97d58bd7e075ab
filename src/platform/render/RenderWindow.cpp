/*
 * Opens the window, feeds its SDL events to the engine, the scenes and the InputRouter, and draws
 * the view tree when it has changed. Frame pumps events first, so their effects can show in the
 * same frame, then compares the FrameSignature with the previous one and calls Draw only on a
 * difference or a set repaint_. Drawing and input share a 1280 x 720 logical canvas that SDL
 * scales and letterboxes. The view depends on the renderer and the renderer on the window, so they
 * are built in the order window, renderer, view and torn down in reverse.
 */
#include "platform/render/RenderWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/InputRouter.h"
#include "platform/render/ViewRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kp {

namespace {

// The SDL error is copied into the exception here, before the constructor's cleanup makes further
// SDL calls that could replace it.
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Whether the machine has a graphics device at all. Without one, "accelerated" means OpenGL
// drawn by the CPU (Mesa's llvmpipe under Xvfb): slower than SDL's own software renderer and
// some 100 MB heavier, for the LLVM it loads.
bool GpuPresent() {
#ifdef __linux__
  std::error_code error;
  return std::filesystem::exists("/dev/dri", error) || std::filesystem::exists("/dev/nvidiactl", error);
#else
  return true;
#endif
}

}  // namespace

std::string KeyName(int keyCode) {
  switch (keyCode) {
    case SDLK_PLUS:
    case SDLK_EQUALS:  // "+" without the shift on most layouts
    case SDLK_KP_PLUS:
      return "+";
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return "-";
    case SDLK_SPACE:
      return "space";
    default:
      break;
  }
  // SDL's key codes for letters and digits are their ASCII values, letters in lower case, so
  // SDLK_a gives "a". Any other key gives an empty name, which InputRouter::Key refuses.
  if ((keyCode >= SDLK_a && keyCode <= SDLK_z) || (keyCode >= SDLK_0 && keyCode <= SDLK_9))
    return std::string(1, static_cast<char>(keyCode));
  return {};
}

RenderWindow::RenderWindow(Engine& engine, SceneManager& scenes, RenderWindowOptions options)
    : engine_(engine), scenes_(scenes) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("SDL video");
  try {
    OpenWindow(options);
    view_ = std::make_unique<ViewRenderer>(renderer_, options.fontFolder);
  } catch (...) {
    // A constructor that throws gets no destructor call, so what was opened so far is undone here.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw;
  }
  // The router asks for the roots at each lookup, so a change of scene needs no new router.
  input_ = std::make_unique<InputRouter>([this] {
    std::vector<ViewElement*> roots;
    if (Scene* scene = scenes_.ActiveScene()) roots.push_back(&scene->Root());
    roots.push_back(&scenes_.PersistentRoot());
    return roots;
  }, &scenes_.Popups());
  // Keyboard text only while a field has the focus (no on-screen keyboard otherwise).
  SDL_StopTextInput();
}

RenderWindow::~RenderWindow() {
  if (draws_ > 0)
    spdlog::info("renderer: draw median {:.2f} ms, 99th percentile {:.2f} ms over the last {} frames",
                 DrawMilliseconds(50), DrawMilliseconds(99), DrawsMeasured());
  // The view goes first, because its textures must be freed while the renderer still exists.
  view_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void RenderWindow::OpenWindow(const RenderWindowOptions& requested) {
  RenderWindowOptions options = requested;
  if (!options.software && !GpuPresent()) {
    spdlog::info("renderer: no graphics device, drawing in software");
    options.software = true;
  }
  // A software-drawn window is shown through the X server's shared-memory images, not an
  // OpenGL texture that would load the GL stack for nothing.
  if (options.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL reads this hint when a texture is created, so it is set before any exists.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window_) Fail("SDL window");
  if (options.resizable)
    SDL_SetWindowMinimumSize(window_, RenderWindowOptions::kMinimumWidth,
                             RenderWindowOptions::kMinimumHeight);
  Uint32 rendererFlags = options.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
  if (options.vsync && !options.software) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
  // An accelerated renderer can fail even with a device present, so software is tried before
  // giving up.
  if (!renderer_ && !options.software) {
    spdlog::info("renderer: no accelerated renderer ({}), drawing in software", SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) Fail("SDL renderer");
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // Letterboxed: the canvas keeps its shape whatever the window's.
  SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kCanvasWidth),
                           static_cast<int>(kCanvasHeight));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  spdlog::info("renderer: {} ({})", info.name ? info.name : "?", software_ ? "software" : "accelerated");
}

void RenderWindow::Frame() {
  PumpEvents();
  if (FrameChanged()) Draw();
}

std::vector<ViewElement*> RenderWindow::Roots() const {
  std::vector<ViewElement*> roots;
  if (Scene* scene = scenes_.ActiveScene()) roots.push_back(&scene->Root());
  roots.push_back(&scenes_.PersistentRoot());
  return roots;
}

bool RenderWindow::FrameChanged() {
  const std::uint64_t signature = FrameSignature(Roots(), input_.get());
  // repaint_ forces a draw when the tree is the same but the window's pixels are not, as after an
  // expose, a resize or a screenshot. Both it and the stored signature are updated here, so a true
  // result must be followed by Draw or the change is lost.
  const bool changed = repaint_ || signature != shownSignature_;
  shownSignature_ = signature;
  repaint_ = false;
  return changed;
}

void RenderWindow::PumpEvents() {
  // True only for the pump in which Escape or Back was pressed and no field took it.
  backKeyDown_ = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // Checked once per pump, after the events, and not only on input: a field can also lose its
  // focus by being hidden or disabled by the scene.
  FollowFocus();
}

void RenderWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      engine_.Quit();
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      engine_.SetApplicationPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      engine_.SetApplicationPaused(false);
      break;
    // With a logical size set, SDL has already turned mouse positions into logical units, so only
    // the origin and the y direction change: (640, 360) becomes (0, 0) and (0, 0) becomes (-640,
    // 360).
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events of their own; their mouse copies would press twice.
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        input_->PointerDown(ScreenToCanvas({static_cast<float>(event.button.x),
                                            static_cast<float>(event.button.y)}));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID)
        input_->PointerMove(ScreenToCanvas({static_cast<float>(event.motion.x),
                                            static_cast<float>(event.motion.y)}));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        input_->PointerUp(ScreenToCanvas({static_cast<float>(event.button.x),
                                          static_cast<float>(event.button.y)}));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // With a logical size set, SDL hands touches over as fractions of the canvas itself.
      const Vec2 p = ScreenToCanvas({event.tfinger.x * kCanvasWidth, event.tfinger.y * kCanvasHeight});
      if (event.type == SDL_FINGERDOWN) input_->PointerDown(p);
      if (event.type == SDL_FINGERMOTION) input_->PointerMove(p);
      if (event.type == SDL_FINGERUP) input_->PointerUp(p);
      break;
    }
    case SDL_TEXTINPUT:
      input_->Text(event.text.text);
      break;
    case SDL_KEYDOWN:
      HandleKey(event);
      break;
    default:
      break;
  }
}

void RenderWindow::HandleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      repaint_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimised_ = true;
      engine_.SetApplicationPaused(true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      repaint_ = true;
      // Only a window that was minimised resumes the engine; a plain show or maximise must not end
      // a pause set elsewhere.
      if (minimised_) {
        minimised_ = false;
        engine_.SetApplicationPaused(false);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // SDL also sends SDL_QUIT when the last window closes, so engine_.Quit() can run twice for
      // one close.
      quitRequested_ = true;
      engine_.Quit();
      break;
    default:
      break;
  }
}

void RenderWindow::HandleKey(const SDL_Event& event) {
  switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      // Repeats are dropped so that holding the key goes back once, not again and again.
      if (event.key.repeat) break;
      // With a field focused the first press only leaves the field; the next one goes back.
      if (input_->Focused()) {
        input_->DropFocus();
        break;
      }
      backKeyDown_ = true;
      scenes_.Back();
      break;
    case SDLK_BACKSPACE:
      input_->Backspace();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      input_->Enter();
      break;
    default:
      // A letter typed into a field is text, not a move.
      if (!input_->Focused()) input_->Key(KeyName(event.key.keysym.sym));
      break;
  }
}

void RenderWindow::FollowFocus() {
  const bool want = input_->Focused() != nullptr;
  // SDL is told only of changes, since starting text input can raise an on-screen keyboard.
  if (want == textInput_) return;
  textInput_ = want;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void RenderWindow::Draw() {
  const Uint64 start = SDL_GetPerformanceCounter();
  view_->DrawFrame(Roots(), input_.get());
  SDL_RenderPresent(renderer_);
  // Timed from before DrawFrame until after the present, so a wait for vsync counts in.
  const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                    static_cast<double>(SDL_GetPerformanceFrequency());
  // A ring of the latest draws: once full, draws_ % kMeasuredDraws is the oldest slot, which holds
  // only while draws_ goes up by one after each store.
  if (drawTimes_.size() < kMeasuredDraws)
    drawTimes_.push_back(ms);
  else
    drawTimes_[draws_ % kMeasuredDraws] = ms;
  ++draws_;
}

double RenderWindow::DrawMilliseconds(double percentile) const {
  if (drawTimes_.empty()) return 0.0;
  std::vector<double> sorted = drawTimes_;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank, no interpolation: of 200 draws the 99th percentile is 0.99 * 199 = 197.01, so
  // index 197, the third slowest.
  const double rank = std::clamp(percentile, 0.0, 100.0) / 100.0 * (sorted.size() - 1);
  return sorted[static_cast<std::size_t>(std::lround(rank))];
}

bool RenderWindow::SaveScreenshot(const std::filesystem::path& path) {
  // What a presented frame held is gone on most renderers: draw it once more, unpresented.
  view_->DrawFrame(Roots(), input_.get());
  // The back buffer now holds an unpresented frame: the next Frame() presents a fresh one.
  repaint_ = true;
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    spdlog::warn("screenshot: no output size: {}", SDL_GetError());
    return false;
  }
  // With a logical size the viewport comes in canvas units, so the scale turns it into pixels: a
  // 1920 x 1200 output at scale 1.5 gives 1920 x 1080, without the bars.
  SDL_Rect viewport{};
  SDL_RenderGetViewport(renderer_, &viewport);
  float sx = 1.f;
  float sy = 1.f;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  // The letterboxed canvas in output pixels; the read fills the whole buffer's first rows.
  const int pw = std::clamp(static_cast<int>(viewport.w * sx), 1, w);
  const int ph = std::clamp(static_cast<int>(viewport.h * sy), 1, h);
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h);
  const int pitch = w * 4;
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                         pixels.data(), pitch) == 0;
  // The surface borrows the pixels and copies nothing, so the vector must outlive it. The
  // full-width pitch lets it step over the unused right part of each row.
  SDL_Surface* surface = read ? SDL_CreateRGBSurfaceWithFormatFrom(
                                    pixels.data(), pw, ph, 32, pitch, SDL_PIXELFORMAT_RGBA32)
                              : nullptr;
  const bool saved = surface && IMG_SavePNG(surface, path.c_str()) == 0;
  if (!saved) spdlog::warn("screenshot {}: {}", path.string(), SDL_GetError());
  if (surface) SDL_FreeSurface(surface);
  return saved;
}

Vec2 RenderWindow::CanvasToWindow(Vec2 canvasPoint) const {
  const Vec2 logical = CanvasToScreen(canvasPoint);
  int x = 0;
  int y = 0;
  SDL_RenderLogicalToWindow(renderer_, logical.x, logical.y, &x, &y);
  return {static_cast<float>(x), static_cast<float>(y)};
}

Vec2 RenderWindow::WindowToCanvas(Vec2 windowPixel) const {
  return EventToCanvas(windowPixel.x, windowPixel.y);
}

Vec2 RenderWindow::EventToCanvas(float windowX, float windowY) const {
  float lx = 0.f;
  float ly = 0.f;
  // Fractions of a window unit are cut off before the mapping. Mouse events do not come through
  // here; SDL has mapped those before HandleEvent sees them.
  SDL_RenderWindowToLogical(renderer_, static_cast<int>(windowX), static_cast<int>(windowY), &lx, &ly);
  return ScreenToCanvas({lx, ly});
}

}  // namespace kp
