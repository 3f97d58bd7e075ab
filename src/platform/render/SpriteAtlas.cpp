/*
 * Turns sprite names into textures through two caches: painted pixels by name and size, and
 * textures by name, size, tint and variant. Get() looks among the textures first; on a miss it
 * takes or paints the pixels, turns or cuts them, and uploads them with the tint multiplied in.
 * Each use stamps an entry with the frame counter, which EndFrame() advances before dropping what
 * has gone unused too long. A Sprite pointer therefore holds until its entry is dropped, and the
 * SDL renderer has to outlive the atlas, whose destructor destroys the textures.
 */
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
// Below this many pixels a sprite's blend costs less than the extra copies of a split.
constexpr int kSplitArea = 16000;

std::uint32_t Byte(float v) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

template <class Map>
void Evict(Map& map, std::uint64_t frame, std::uint64_t keep, void (*free)(typename Map::mapped_type&)) {
  // The stamps come from the same growing counter, so the unsigned difference cannot wrap. With
  // keep = 30, an entry last used in frame 10 goes when the counter reaches 41. The resource is
  // freed before erase() takes away its handle.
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
  for (auto& [key, sprite] : tinted_) {
    SDL_DestroyTexture(sprite.texture);
    if (sprite.solid) SDL_DestroyTexture(sprite.solid);
  }
  if (white_) SDL_DestroyTexture(white_);
}

SDL_Texture* SpriteAtlas::Upload(const PixelCanvas& canvas, Color tint, bool* opaque,
                                 SDL_Texture** solid) {
  const std::uint32_t tr = Byte(tint.r), tg = Byte(tint.g), tb = Byte(tint.b), ta = Byte(tint.a);
  const auto& bytes = canvas.Bytes();
  std::vector<std::uint32_t> pixels(bytes.size() / 4);
  bool covered = true;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &bytes[i * 4];
    // Adding 127 rounds the division to the nearest value, and 255 times 255 stays exactly 255.
    // Full coverage depends on that: one pixel of 254, or a tint slightly see-through, makes the
    // whole texture a blended one. Colours are not multiplied by alpha, as SDL's blend mode does
    // that itself.
    const std::uint32_t a = (p[3] * ta + 127) / 255;
    covered = covered && a == 255;
    pixels[i] = a << 24 | ((p[0] * tr + 127) / 255) << 16 | ((p[1] * tg + 127) / 255) << 8 |
                ((p[2] * tb + 127) / 255);
  }
  // ARGB8888 (and XRGB8888 for what covers every pixel) are what window surfaces use, so the
  // software renderer copies them with no conversion of the pixel order.
  auto make = [&](const std::uint32_t* first, int w, int h, bool full) -> SDL_Texture* {
    const Uint32 format = full ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
      spdlog::warn("renderer: no texture of {}x{}: {}", w, h, SDL_GetError());
      return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, first, canvas.Width() * 4);
    SDL_SetTextureBlendMode(texture, full ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
  };
  SDL_Texture* texture = make(pixels.data(), canvas.Width(), canvas.Height(), covered);
  // The second texture holds the same pixels in the format without alpha. It is right just for
  // columns that are fully covered; elsewhere it would show the colour of see-through pixels. A
  // covered sprite needs none, since its main texture is already copied unblended.
  if (texture && solid && !covered) *solid = make(pixels.data(), canvas.Width(), canvas.Height(), true);
  if (opaque) *opaque = covered;
  return texture;
}

SDL_Texture* SpriteAtlas::White() {
  if (!white_) {
    PixelCanvas one(1, 1);
    one.Blend(0, 0, Color::White());
    white_ = Upload(one);
    // Upload() finds the one pixel covered and turns blending off; it is turned on again so that a
    // see-through rect can be drawn with this texture.
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
  return white_;
}

bool SpriteAtlas::Knows(std::string_view name) {
  if (name.empty()) return false;
  auto it = known_.find(name);
  if (it != known_.end()) return it->second;
  // The factory is asked by a trial painting on a small canvas that is thrown away. The answer is
  // kept for both outcomes, so a name is tried once however often it is drawn.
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
                                            Color tint, Variant variant) {
  if (!Knows(name)) return nullptr;
  const std::uint32_t packed = PackColor(tint);
  // Alpha is the lowest byte of the packed colour. An opacity that rounds to 0, such as 0.001,
  // counts as none.
  if ((packed & 0xFF) == 0) return nullptr;
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  const int kind = static_cast<int>(variant.kind);
  // The key needs the painted size. A turn changes width and height below to those of its bounding
  // box, and a key made from these would not be found by the next call.
  const int paintedWidth = width;
  const int paintedHeight = height;
  auto it = tinted_.find(std::make_tuple(name, width, height, packed, kind, variant.step));
  if (it == tinted_.end()) {
    const PixelCanvas* pixels = Pixels(name, width, height);
    Sprite made;
    switch (variant.kind) {
      case Variant::Kind::Plain:
        // Bands copy their middle without blending, which is right just for a tint of full
        // opacity. A sprite of 160 x 100 is the 16000 pixels that make a split worthwhile.
        if ((packed & 0xFF) == 0xFF && pixels->Width() * pixels->Height() >= kSplitArea)
          made.bands = SpriteBands(*pixels);
        made.texture = Upload(*pixels, tint, &made.opaque, made.bands.empty() ? nullptr : &made.solid);
        if (made.opaque) made.bands.clear();
        break;
      case Variant::Kind::Turned: {
        const PixelCanvas turned = TurnedCanvas(*pixels, variant.step * kTurnStep);
        made.texture = Upload(turned, tint, &made.opaque);
        width = turned.Width();
        height = turned.Height();
        break;
      }
      case Variant::Kind::Radial: {
        // The step's size is the amount and its sign the direction: 60 of 240 shows a quarter
        // clockwise, -60 a quarter the other way.
        const float amount = std::abs(variant.step) / static_cast<float>(kRadialSteps);
        made.texture = Upload(RadialCanvas(*pixels, amount, variant.step >= 0), tint, &made.opaque);
        break;
      }
    }
    // A failed upload is not cached, so the next call tries again.
    if (!made.texture) return nullptr;
    made.width = width;
    made.height = height;
    it = tinted_.emplace(Tinted{std::string(name), paintedWidth, paintedHeight, packed, kind, variant.step}, made).first;
  } else {
    // The painted pixels stay as long as any tint of them is drawn.
    auto painted = painted_.find(std::make_tuple(name, paintedWidth, paintedHeight));
    if (painted != painted_.end()) painted->second.lastUsed = frame_;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

std::vector<SpriteBand> SpriteBands(const PixelCanvas& canvas, int rows, int minRun) {
  const int w = canvas.Width();
  const int h = canvas.Height();
  const auto& bytes = canvas.Bytes();
  std::vector<SpriteBand> bands;
  std::vector<std::uint8_t> covered(w);
  std::vector<std::uint8_t> clear(w);
  for (int y0 = 0; y0 < h; y0 += rows) {
    const int y1 = std::min(h, y0 + rows);
    // Each column starts as both covered and clear, and every row of the band can take either
    // away; what is left holds for all its rows. The last band may be shorter: 40 rows give bands
    // of 16, 16 and 8.
    std::fill(covered.begin(), covered.end(), 1);
    std::fill(clear.begin(), clear.end(), 1);
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t a = bytes[(static_cast<std::size_t>(y) * w + x) * 4 + 3];
        covered[x] &= a == 255;
        clear[x] &= a == 0;
      }
    SpriteBand band{y0, y1 - y0, 0, 0, 0, 0, false};
    while (band.left < w && clear[band.left]) ++band.left;
    while (band.right < w - band.left && clear[w - 1 - band.right]) ++band.right;
    if (band.left == w) {
      bands.push_back(band);  // clear throughout: nothing of it is drawn
      continue;
    }
    // Grows from the middle column to both sides, so a run that does not reach the middle is not
    // found. That column cannot be covered and clear at once, so at most one of the two runs has a
    // width. In a ring 200 wide whose hole clears columns 40..159, the clear run is x = 40, w =
    // 120.
    auto run = [&](const std::vector<std::uint8_t>& ok) -> std::pair<int, int> {
      int x0 = w / 2;
      int x1 = w / 2;
      if (!ok[x0]) return {0, 0};
      while (x0 > 0 && ok[x0 - 1]) --x0;
      while (x1 + 1 < w && ok[x1 + 1]) ++x1;
      return {x0, x1 - x0 + 1};
    };
    const auto [cx, cw] = run(covered);
    const auto [ex, ew] = run(clear);
    if (cw >= minRun && cw >= ew) {
      band.x = cx;
      band.w = cw;
    } else if (ew >= minRun) {
      band.x = ex;
      band.w = ew;
      band.clear = true;
    }
    bands.push_back(band);
  }
  return bands;
}

void SpriteAtlas::EndFrame(std::uint64_t keepFrames, std::uint64_t tintFrames) {
  ++frame_;
  Evict(tinted_, frame_, tintFrames, [](Sprite& s) {
    SDL_DestroyTexture(s.texture);
    if (s.solid) SDL_DestroyTexture(s.solid);
  });
  Evict(painted_, frame_, keepFrames, [](Painted&) {});
}

PixelCanvas TurnedCanvas(const PixelCanvas& source, float degrees) {
  const float a = degrees * 3.14159265f / 180.f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float sw = static_cast<float>(source.Width());
  const float sh = static_cast<float>(source.Height());
  // The two extra pixels leave a margin of one on each side for the smoothed edge: 100 x 100
  // turned by 45 degrees needs 141.4, so 142 + 2 = 144.
  const int w = static_cast<int>(std::ceil(std::fabs(sw * c) + std::fabs(sh * s))) + 2;
  const int h = static_cast<int>(std::ceil(std::fabs(sw * s) + std::fabs(sh * c))) + 2;
  PixelCanvas out(w, h);
  const auto& bytes = source.Bytes();
  auto texel = [&](int x, int y, int k) -> float {
    if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return 0.f;
    return bytes[(static_cast<std::size_t>(y) * source.Width() + x) * 4 + k];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float px = x + 0.5f - w / 2.f;
      const float py = y + 0.5f - h / 2.f;
      // Turns each output pixel back into the source, which leaves no holes as turning source
      // pixels forward would. The half pixels put whole numbers on texel centres: at 0 degrees
      // output column 1 falls exactly on source column 0.
      const float qx = c * px + s * py + sw / 2.f - 0.5f;
      const float qy = -s * px + c * py + sh / 2.f - 0.5f;
      if (qx < -1.f || qy < -1.f || qx > sw || qy > sh) continue;
      const int x0 = static_cast<int>(std::floor(qx));
      const int y0 = static_cast<int>(std::floor(qy));
      const float fx = qx - x0;
      const float fy = qy - y0;
      // Interpolated with the colours weighted by their coverage, so edges keep no dark rim.
      float acc[4] = {0.f, 0.f, 0.f, 0.f};
      const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
      const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
      for (int i = 0; i < 4; ++i) {
        const float alpha = texel(xs[i], ys[i], 3) * weights[i];
        acc[3] += alpha;
        for (int k = 0; k < 3; ++k) acc[k] += texel(xs[i], ys[i], k) * alpha;
      }
      // Nothing covered means nothing to draw, and the division below needs a coverage above 0.
      // Halfway between opaque white and clear black, coverage is 127.5 and the colour divides
      // back to 255: white at half opacity, not grey.
      if (acc[3] <= 0.f) continue;
      out.Blend(x, y, {acc[0] / acc[3] / 255.f, acc[1] / acc[3] / 255.f, acc[2] / acc[3] / 255.f,
                       acc[3] / 255.f});
    }
  return out;
}

namespace {

// A number that grows with the angle clockwise from straight up (0 up, 1 right, 2 down,
// 3 left, up to 4), without the cost of atan2.
float PseudoAngle(float right, float up) {
  // The values are not true angles but keep their order, which is enough for comparing: right 1,
  // up 1 gives 0.5, right 1, up -1 gives 1.5. The centre itself gives 0.
  const float sum = std::fabs(right) + std::fabs(up);
  if (sum <= 0.f) return 0.f;
  const float d = right / sum;
  if (right >= 0.f) return up >= 0.f ? d : 2.f - d;
  return up < 0.f ? 2.f - d : 4.f + d;
}

}  // namespace

PixelCanvas RadialCanvas(const PixelCanvas& source, float amount, bool clockwise) {
  const int w = source.Width();
  const int h = source.Height();
  PixelCanvas out(w, h);
  const float end = std::clamp(amount, 0.f, 1.f) * 2.f * 3.14159265f;
  // A full turn ends where it began, near 0, and would cut away almost everything, so it gets the
  // top value 4. An amount of 0.25 ends at about 1, straight right.
  const float last = amount >= 1.f ? 4.f : PseudoAngle(std::sin(end), std::cos(end));
  const auto& in = source.Bytes();
  auto& to = out.MutableBytes();
  for (int y = 0; y < h; ++y) {
    // The angle is taken in the rect's own proportions, as a fill sweeps it.
    const float up = 0.5f - (y + 0.5f) / h;
    for (int x = 0; x < w; ++x) {
      // Mirroring the horizontal offset makes the same test sweep the other way: a quarter then
      // shows the top left instead of the top right.
      const float right = ((x + 0.5f) / w - 0.5f) * (clockwise ? 1.f : -1.f);
      if (PseudoAngle(right, up) > last) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
      std::copy(&in[i], &in[i] + 4, &to[i]);
    }
  }
  return out;
}

}  // namespace kp
