#include "platform/render/SpriteAtlas.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/render/PixelCanvas.h"

namespace kp {

namespace {

constexpr int kMaxSide = 2048;

bool Opaque(const PixelCanvas& canvas) {
  const auto& bytes = canvas.Bytes();
  for (std::size_t i = 3; i < bytes.size(); i += 4)
    if (bytes[i] != 255) return false;
  return true;
}

}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, TextCache& texts)
    : renderer_(renderer), factory_(texts) {}

SpriteAtlas::~SpriteAtlas() {
  for (auto& [key, sprite] : sprites_) SDL_DestroyTexture(sprite.texture);
  if (white_.texture) SDL_DestroyTexture(white_.texture);
}

SDL_Texture* SpriteAtlas::Upload(const PixelCanvas& canvas) {
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, canvas.Width(),
                                           canvas.Height());
  if (!texture) {
    spdlog::warn("renderer: no texture of {}x{}: {}", canvas.Width(), canvas.Height(),
                 SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture, nullptr, canvas.Bytes().data(), canvas.Width() * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

const SpriteAtlas::Sprite* SpriteAtlas::White() {
  if (!white_.texture) {
    PixelCanvas one(1, 1);
    one.Blend(0, 0, Color::White());
    white_.texture = Upload(one);
    white_.width = white_.height = 1;
    white_.opaque = true;
  }
  return &white_;
}

bool SpriteAtlas::Knows(std::string_view name) {
  auto it = known_.find(name);
  if (it != known_.end()) return it->second;
  PixelCanvas probe(8, 8);
  const bool known = factory_.Paint(name, probe);
  known_.emplace(std::string(name), known);
  return known;
}

const SpriteAtlas::Sprite* SpriteAtlas::Get(std::string_view name, int width, int height) {
  if (name.empty()) return White();
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  auto it = sprites_.find(std::make_tuple(name, width, height));
  if (it == sprites_.end()) {
    if (!Knows(name)) {
      if (reported_.emplace(name).second) spdlog::warn("renderer: no sprite named '{}'", name);
      return White();
    }
    PixelCanvas canvas(width, height);
    factory_.Paint(name, canvas);
    Sprite made;
    made.texture = Upload(canvas);
    if (!made.texture) return White();
    made.width = width;
    made.height = height;
    made.opaque = Opaque(canvas);
    if (made.opaque) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_NONE);
    it = sprites_.emplace(Key{std::string(name), width, height}, made).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SpriteAtlas::EndFrame(std::uint64_t keepFrames) {
  ++frame_;
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (frame_ - it->second.lastUsed > keepFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kp
