/*
 * Gives render tests a fixture that draws a ViewElement tree into memory and looks at the
 * resulting pixels. A test hangs elements under root_, calls Draw, then reads colours with At or
 * counts changed pixels with Differing. The reads go straight to the surface's memory, which the
 * software renderer draws into, so they show the last Draw and not later changes to the tree.
 */
#pragma once
// A 1280 x 720 canvas drawn by SDL's software renderer into a plain surface: no window, no
// display. Pixels are read back as bytes.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Color.h"
#include "platform/core/Engine.h"
#include "platform/core/Vec.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/ViewRenderer.h"
#include "platform/scene/Image.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {

struct Rgba {
  int r, g, b, a;
};

class Offscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    view_ = std::make_unique<ViewRenderer>(renderer_);
    root_ = ViewElement::CreateRoot(engine_, "root");
    root_->SetSize({kCanvasWidth, kCanvasHeight});
  }
  // The tree and the view go before the renderer, and the renderer before the surface it draws
  // into. gtest runs TearDown even after a failed ASSERT in SetUp, hence the null checks.
  void TearDown() override {
    root_.reset();
    view_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  // Draws the tree over a black canvas.
  void Draw(const InputRouter* input = nullptr) {
    view_->DrawFrame({root_.get()}, input);
    SDL_RenderPresent(renderer_);
  }

  // The pixel at a canvas point (centre origin, y up).
  Rgba At(Vec2 canvas) const {
    const Vec2 s = CanvasToScreen(canvas);
    const int x = static_cast<int>(s.x);
    const int y = static_cast<int>(s.y);
    // RGBA32 keeps the bytes in r, g, b, a order on any machine. Rows lie pitch bytes apart. There
    // is no bounds check, so the point must lie on the canvas.
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // Pixels in the canvas rect (centre, size) whose colour differs from `background`.
  int Differing(Vec2 centre, Vec2 size, Rgba background, int tolerance = 12) const {
    int n = 0;
    // Steps one unit at a time and leaves out the upper edges: a 10 x 4 rect gives 40 samples.
    for (float y = centre.y - size.y / 2; y < centre.y + size.y / 2; y += 1.f)
      for (float x = centre.x - size.x / 2; x < centre.x + size.x / 2; x += 1.f) {
        const Rgba p = At({x, y});
        // A pixel counts once however many channels differ. At tolerance 12 a difference of 12
        // still passes as background and 13 does not; alpha is ignored.
        n += std::abs(p.r - background.r) > tolerance || std::abs(p.g - background.g) > tolerance ||
             std::abs(p.b - background.b) > tolerance;
      }
    return n;
  }

  ViewElement& Panel(ViewElement& parent, Vec2 at, Vec2 size, Color color,
                     std::string sprite = {}) {
    ViewElement& e = parent.CreateChild("panel");
    e.SetLocalPosition({at.x, at.y, 0.f});
    e.SetSize(size);
    Image& image = e.AddComponent<Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    return e;
  }

  Engine engine_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<ViewRenderer> view_;
  std::unique_ptr<ViewElement> root_;
};

// Alpha is not compared.
inline void ExpectNear(Rgba got, Rgba want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

}  // namespace kp::test
