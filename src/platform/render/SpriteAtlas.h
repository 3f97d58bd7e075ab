#pragma once
// Textures of the named sprites. A sprite is painted once per size it is drawn at (kept as
// pixels), and each tint it is drawn with is a texture of its own made from those pixels by a
// plain multiply, so that every draw is a straight copy with no colour modulation: the fast
// path of the software renderer. Tints that change every frame (a fade, a colour tween) make a
// short-lived texture per frame that is let go soon after. A sprite being scaled by a tween
// keeps the pixels of its rect's own size instead of being painted again every frame. A name
// the build does not know draws as a plain rect of its image's colour, reported once.
//
// Owned by the ViewRenderer; lives inside its SDL_Renderer's life.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/core/Color.h"
#include "platform/render/PixelCanvas.h"
#include "platform/render/SpriteFactory.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kp {

class TextCache;

// How a sprite's texture differs from its painted pixels: turned (on the screen, clockwise, in
// steps of SpriteAtlas::kTurnStep degrees; the texture is the turned picture's bounding box)
// or cut by a radial fill from the top (in steps of 1/SpriteAtlas::kRadialSteps; a negative
// step turns the other way).
// Rows y .. y + h of a sprite: the first `left` and last `right` columns are clear in all of
// them (nothing to draw), columns x .. x + w are fully covered (copied with no blending) or,
// when `clear`, clear; the rest is blended. w = 0: no such middle.
struct SpriteBand {
  int y = 0, h = 0, left = 0, right = 0, x = 0, w = 0;
  bool clear = false;
};

struct SpriteVariant {
  enum class Kind { Plain, Turned, Radial };
  Kind kind = Kind::Plain;
  int step = 0;
};

class SpriteAtlas {
 public:
  struct Sprite {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel fully covered: copied without blending
    // A large sprite that is neither covered nor clear throughout (an oval, a ring) in rows
    // of bands whose middles need no blending: copied from `solid` or skipped when clear.
    std::vector<SpriteBand> bands;
    SDL_Texture* solid = nullptr;  // the same pixels with no alpha
    std::uint64_t lastUsed = 0;
  };

  SpriteAtlas(SDL_Renderer* renderer, TextCache& texts);
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  using Variant = SpriteVariant;
  static constexpr float kTurnStep = 0.5f;
  static constexpr int kRadialSteps = 240;

  // The sprite painted at width x height pixels (each clamped to 1..2048), tinted and varied;
  // null for an unknown or empty name (the caller draws a plain rect) or a tint of no opacity.
  const Sprite* Get(std::string_view name, int width, int height, Color tint = Color::White(),
                    Variant variant = {});
  // A 1 x 1 white texture for plain rects that are turned.
  SDL_Texture* White();
  bool Knows(std::string_view name);

  // A texture of the canvas's pixels, each multiplied by the tint.
  // With `solid`, also a texture of the same pixels with no alpha there.
  SDL_Texture* Upload(const PixelCanvas& canvas, Color tint = Color::White(),
                      bool* opaque = nullptr, SDL_Texture** solid = nullptr);

  // Let go of painted pixels unused for keepFrames and of tints unused for tintFrames.
  void EndFrame(std::uint64_t keepFrames = 600, std::uint64_t tintFrames = 30);
  std::size_t CachedSprites() const { return painted_.size(); }
  std::size_t CachedTints() const { return tinted_.size(); }

 private:
  using Size = std::tuple<std::string, int, int>;
  using Tinted = std::tuple<std::string, int, int, std::uint32_t, int, int>;
  // Looks a key up by a view of its name, building no string; compares what std::less<> would,
  // in a form every compiler takes (a tuple of a string against one of a view is not).
  struct ByView {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return View(a) < View(b);
    }
    template <class... T>
    static auto View(const std::tuple<T...>& key) {
      return std::apply(
          [](std::string_view name, const auto&... rest) { return std::tuple(name, rest...); }, key);
    }
  };
  struct Painted {
    std::unique_ptr<PixelCanvas> pixels;
    std::uint64_t lastUsed = 0;
  };
  const PixelCanvas* Pixels(std::string_view name, int width, int height);

  SDL_Renderer* renderer_;
  SpriteFactory factory_;
  std::map<Size, Painted, ByView> painted_;
  std::map<Tinted, Sprite, ByView> tinted_;
  std::map<std::string, bool, std::less<>> known_;
  std::set<std::string, std::less<>> reported_;
  SDL_Texture* white_ = nullptr;
  std::uint64_t frame_ = 0;
};

// A colour as 8-bit R, G, B, A in one number (R highest).
std::uint32_t PackColor(Color c);

// The canvas cut into bands of `rows` rows, each with its clear sides and the widest run of
// columns about the middle that is fully covered or fully clear in all its rows (runs under
// minRun columns are not worth a copy of their own).
std::vector<SpriteBand> SpriteBands(const PixelCanvas& canvas, int rows = 16, int minRun = 24);

// The canvas turned clockwise by `degrees` about its centre, on a canvas of its bounding box,
// sampled smoothly.
PixelCanvas TurnedCanvas(const PixelCanvas& source, float degrees);
// The canvas with only the part a radial fill of `amount` (0..1) shows, from the top.
PixelCanvas RadialCanvas(const PixelCanvas& source, float amount, bool clockwise);

}  // namespace kp
