#include "platform/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kp {

namespace {

constexpr int kMaxPixelSize = 160;

}  // namespace

std::filesystem::path DefaultFontFolder() { return "/usr/share/fonts/truetype/dejavu"; }

TextCache::TextCache(SDL_Renderer* renderer, std::filesystem::path fontFolder)
    : renderer_(renderer), folder_(std::move(fontFolder)) {
  if (!std::filesystem::exists(folder_ / "DejaVuSans.ttf"))
    throw std::runtime_error("no DejaVu font in " + folder_.string());
  // TTF_Init counts its callers, so each cache's TTF_Quit undoes only its own start.
  if (TTF_Init() != 0)
    throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
}

TextCache::~TextCache() {
  for (auto& [key, text] : texts_) SDL_DestroyTexture(text.texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, kMaxPixelSize);
  auto& font = fonts_[{pixelSize, bold}];
  if (!font) {
    const auto file = folder_ / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    TTF_SetFontScriptName(font, "Latn");  // no-op without HarfBuzz
  }
  return font;
}

SDL_Surface* TextCache::RenderSurface(const std::string& text, int pixelSize, bool bold) {
  if (text.empty()) return nullptr;
  return TTF_RenderUTF8_Blended(Font(pixelSize, bold), text.c_str(), SDL_Color{255, 255, 255, 255});
}

std::pair<int, int> TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
  int w = 0;
  int h = 0;
  if (text.empty() || TTF_SizeUTF8(Font(pixelSize, bold), text.c_str(), &w, &h) != 0) return {0, 0};
  return {w, h};
}

const TextCache::Text* TextCache::Get(const std::string& text, int pixelSize, bool bold,
                                      int wrapWidth, LineAlign align, Color color) {
  if (text.empty()) return nullptr;
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  const SDL_Color ink{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
  if (ink.a == 0) return nullptr;
  const std::uint32_t packed = static_cast<std::uint32_t>(ink.r) << 24 | ink.g << 16 | ink.b << 8 | ink.a;
  Key key{text, pixelSize, bold, wrapWidth, align, packed};
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TTF_Font* font = Font(pixelSize, bold);
    TTF_SetFontWrappedAlign(font, align == LineAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == LineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* surface = text.find('\n') != std::string::npos || wrapWidth > 0
                               ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), ink,
                                                                static_cast<Uint32>(wrapWidth))
                               : TTF_RenderUTF8_Blended(font, text.c_str(), ink);
    if (!surface) return nullptr;
    Text made;
    made.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    made.width = surface->w;
    made.height = surface->h;
    SDL_FreeSurface(surface);
    if (!made.texture) return nullptr;
    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    it = texts_.emplace(std::move(key), made).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void TextCache::EndFrame(std::uint64_t keepFrames) {
  ++frame_;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > keepFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kp
