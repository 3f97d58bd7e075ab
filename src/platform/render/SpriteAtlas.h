#pragma once
// Textures of the named sprites, painted once per size they are drawn at and kept while they
// are drawn. A sprite drawn at its painted size is a plain copy for the renderer (the fast
// path of the software renderer); a sprite being scaled by a tween reuses the texture of its
// rect's own size instead of being painted again every frame. A name the build does not know
// draws as a plain white rect (tinted by its image's colour), reported once.
//
// Owned by the ViewRenderer; lives inside its SDL_Renderer's life.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/render/SpriteFactory.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kp {

class PixelCanvas;
class TextCache;

class SpriteAtlas {
 public:
  struct Sprite {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel fully covered: drawn without blending
    std::uint64_t lastUsed = 0;
  };

  SpriteAtlas(SDL_Renderer* renderer, TextCache& texts);
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // The sprite painted at width x height pixels (each clamped to 1..2048). Never null for a
  // known name; an unknown or empty name gives the plain white texture.
  const Sprite* Get(std::string_view name, int width, int height);
  // A 1 x 1 white texture for untextured rects.
  const Sprite* White();
  bool Knows(std::string_view name);

  // Textures uploaded from a painted canvas (also the pictures' road to the GPU).
  SDL_Texture* Upload(const PixelCanvas& canvas);

  void EndFrame(std::uint64_t keepFrames = 600);
  std::size_t CachedSprites() const { return sprites_.size(); }

 private:
  using Key = std::tuple<std::string, int, int>;
  SDL_Renderer* renderer_;
  SpriteFactory factory_;
  std::map<Key, Sprite, std::less<>> sprites_;
  std::map<std::string, bool, std::less<>> known_;
  std::set<std::string, std::less<>> reported_;
  Sprite white_;
  std::uint64_t frame_ = 0;
};

}  // namespace kp
