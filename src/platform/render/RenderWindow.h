#pragma once
// The desktop window: an SDL2 window and renderer showing the 1280 x 720 canvas, letterboxed
// when the window has another shape. Once per frame, after Engine::Step, the app calls Frame():
// SDL's events go to the InputRouter (mouse and touch presses, keyboard text for a focused
// input field, other keys as shortcuts of buttons), Escape becomes the back key
// (SceneManager::Back; while a field has the focus it only takes the focus away), minimising and restoring the window become the
// engine's pause and resume, closing the window asks the program to quit; then the active
// scene's tree and the persistent root (toasts, alerts) are drawn and presented.
//
// Made by the app after the engine and the scene manager, destroyed before them. Only one
// window at a time: it owns SDL's video subsystem while it lives. Throws std::runtime_error
// when SDL cannot open a window or a renderer, or the fonts are missing.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Vec.h"
#include "platform/render/TextCache.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace kp {

class Engine;
class InputRouter;
class SceneManager;
class ViewElement;
class ViewRenderer;

struct RenderWindowOptions {
  std::string title = "Teen Patti";
  int width = 1280;  // the window's first size in pixels; the canvas is always 1280 x 720
  int height = 720;
  // A resizable window shrinks no further: below it the table's texts could not be read.
  static constexpr int kMinimumWidth = 640;
  static constexpr int kMinimumHeight = 360;
  bool resizable = true;
  bool vsync = true;
  bool software = false;  // SDL's software renderer even where a GPU is present (without one,
                          // it is used anyway)
  bool hidden = false;    // never shown (benchmarks, screenshots without a desktop)
  std::filesystem::path fontFolder = DefaultFontFolder();
};

// The InputRouter's name of an SDL key code ("a".."z", "0".."9", "+", "-", "space"); empty for
// a key that presses nothing.
std::string KeyName(int keyCode);

class RenderWindow {
 public:
  RenderWindow(Engine& engine, SceneManager& scenes, RenderWindowOptions options = {});
  ~RenderWindow();
  RenderWindow(const RenderWindow&) = delete;
  RenderWindow& operator=(const RenderWindow&) = delete;

  // PumpEvents() then, when the frame would differ from the one on the screen (FrameSignature)
  // or the window needs painting again, Draw(): the app's one call per frame.
  void Frame();
  void PumpEvents();
  void Draw();
  // Hands one SDL event to the window as PumpEvents would (tests feed events through here).
  void HandleEvent(const SDL_Event& event);

  // The last drawn frame as a PNG; false (and a log line) when it cannot be read or written.
  bool SaveScreenshot(const std::filesystem::path& path);

  // The window was closed (also tells the engine to quit).
  bool QuitRequested() const { return quitRequested_; }
  // Escape went down during the last PumpEvents() (the scene manager's Back() has run).
  bool BackKeyDown() const { return backKeyDown_; }

  // Canvas units (centre origin, y up) to window pixels (top left, y down) and back, through
  // the current letterbox; a gui test clicks a button's on-screen spot with this.
  Vec2 CanvasToWindow(Vec2 canvasPoint) const;
  Vec2 WindowToCanvas(Vec2 windowPixel) const;

  // How long Draw() took (drawing and presenting; with vsync the wait for it too): the given
  // percentile (0..100) in milliseconds over the last kMeasuredDraws draws; 0 before the first.
  static constexpr std::size_t kMeasuredDraws = 600;
  double DrawMilliseconds(double percentile) const;
  std::size_t DrawsMeasured() const { return std::min(draws_, kMeasuredDraws); }
  // Draws since the window opened.
  std::size_t Draws() const { return draws_; }

  InputRouter& Input() { return *input_; }
  ViewRenderer& Renderer() { return *view_; }
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* SdlRenderer() const { return renderer_; }
  // Whether SDL gave the software renderer (asked for or because nothing else was there).
  bool IsSoftware() const { return software_; }

 private:
  void OpenWindow(const RenderWindowOptions& options);
  void HandleWindowEvent(const SDL_Event& event);
  void HandleKey(const SDL_Event& event);
  Vec2 EventToCanvas(float windowX, float windowY) const;
  void FollowFocus();
  std::vector<ViewElement*> Roots() const;
  bool FrameChanged();

  Engine& engine_;
  SceneManager& scenes_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<ViewRenderer> view_;
  std::unique_ptr<InputRouter> input_;
  bool software_ = false;
  bool quitRequested_ = false;
  bool backKeyDown_ = false;
  bool minimised_ = false;
  bool textInput_ = false;
  bool repaint_ = true;  // the window lost what it showed (first frame, exposed, resized)
  std::uint64_t shownSignature_ = 0;
  std::vector<double> drawTimes_;  // a ring of the last kMeasuredDraws
  std::size_t draws_ = 0;
};

}  // namespace kp
