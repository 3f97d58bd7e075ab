#include "platform/render/SpriteAtlas.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/PixelCanvas.h"

namespace kp {

namespace {

constexpr int kMaxSide = 2048;

std::uint32_t Byte(float v) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

template <class Map>
void Evict(Map& map, std::uint64_t frame, std::uint64_t keep, void (*free)(typename Map::mapped_type&)) {
  for (auto it = map.begin(); it != map.end();) {
    if (frame - it->second.lastUsed > keep) {
      free(it->second);
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

std::uint32_t PackColor(Color c) {
  return Byte(c.r) << 24 | Byte(c.g) << 16 | Byte(c.b) << 8 | Byte(c.a);
}

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, TextCache& texts)
    : renderer_(renderer), factory_(texts) {}

SpriteAtlas::~SpriteAtlas() {
  for (auto& [key, sprite] : tinted_) SDL_DestroyTexture(sprite.texture);
  if (white_) SDL_DestroyTexture(white_);
}

SDL_Texture* SpriteAtlas::Upload(const PixelCanvas& canvas, Color tint, bool* opaque) {
  // ARGB8888 is what window surfaces use, so copies need no conversion of the pixel order.
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, canvas.Width(),
                                           canvas.Height());
  if (!texture) {
    spdlog::warn("renderer: no texture of {}x{}: {}", canvas.Width(), canvas.Height(),
                 SDL_GetError());
    return nullptr;
  }
  const std::uint32_t tr = Byte(tint.r), tg = Byte(tint.g), tb = Byte(tint.b), ta = Byte(tint.a);
  const auto& bytes = canvas.Bytes();
  std::vector<std::uint32_t> pixels(bytes.size() / 4);
  bool covered = true;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &bytes[i * 4];
    const std::uint32_t a = (p[3] * ta + 127) / 255;
    covered = covered && a == 255;
    pixels[i] = a << 24 | ((p[0] * tr + 127) / 255) << 16 | ((p[1] * tg + 127) / 255) << 8 |
                ((p[2] * tb + 127) / 255);
  }
  SDL_UpdateTexture(texture, nullptr, pixels.data(), canvas.Width() * 4);
  SDL_SetTextureBlendMode(texture, covered ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (opaque) *opaque = covered;
  return texture;
}

SDL_Texture* SpriteAtlas::White() {
  if (!white_) {
    PixelCanvas one(1, 1);
    one.Blend(0, 0, Color::White());
    white_ = Upload(one);
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
  return white_;
}

bool SpriteAtlas::Knows(std::string_view name) {
  if (name.empty()) return false;
  auto it = known_.find(name);
  if (it != known_.end()) return it->second;
  PixelCanvas probe(8, 8);
  const bool known = factory_.Paint(name, probe);
  known_.emplace(std::string(name), known);
  if (!known && reported_.emplace(name).second) spdlog::warn("renderer: no sprite named '{}'", name);
  return known;
}

const PixelCanvas* SpriteAtlas::Pixels(std::string_view name, int width, int height) {
  auto it = painted_.find(std::make_tuple(name, width, height));
  if (it == painted_.end()) {
    auto canvas = std::make_unique<PixelCanvas>(width, height);
    factory_.Paint(name, *canvas);
    it = painted_.emplace(Size{std::string(name), width, height}, Painted{std::move(canvas), 0}).first;
  }
  it->second.lastUsed = frame_;
  return it->second.pixels.get();
}

const SpriteAtlas::Sprite* SpriteAtlas::Get(std::string_view name, int width, int height,
                                            Color tint) {
  if (!Knows(name)) return nullptr;
  const std::uint32_t packed = PackColor(tint);
  if ((packed & 0xFF) == 0) return nullptr;
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  auto it = tinted_.find(std::make_tuple(name, width, height, packed));
  if (it == tinted_.end()) {
    const PixelCanvas* pixels = Pixels(name, width, height);
    Sprite made;
    made.texture = Upload(*pixels, tint, &made.opaque);
    if (!made.texture) return nullptr;
    made.width = width;
    made.height = height;
    it = tinted_.emplace(Tinted{std::string(name), width, height, packed}, made).first;
  } else {
    // The painted pixels stay as long as any tint of them is drawn.
    auto painted = painted_.find(std::make_tuple(name, width, height));
    if (painted != painted_.end()) painted->second.lastUsed = frame_;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SpriteAtlas::EndFrame(std::uint64_t keepFrames, std::uint64_t tintFrames) {
  ++frame_;
  Evict(tinted_, frame_, tintFrames, [](Sprite& s) { SDL_DestroyTexture(s.texture); });
  Evict(painted_, frame_, keepFrames, [](Painted&) {});
}

}  // namespace kp
