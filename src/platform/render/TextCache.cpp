/*
 * Turns strings into SDL textures ready to be drawn, and keeps them between frames. Get looks a
 * text up by its whole appearance and on a miss renders it, makes the texture and stores it. Text
 * with Devanagari is first cut into runs by script, because one font cannot draw both; lines are
 * then built run by run and stacked. Opened fonts are kept per size and weight until the end.
 * EndFrame must be called once per drawn frame, as it moves the clock by which unused textures are
 * dropped.
 */
#include "platform/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/text/LegacyDevanagari.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace kp {

namespace {

// Upper bound of the size a font is opened at; a larger request is drawn with the 160 pixel font.
constexpr int kMaxPixelSize = 160;

}  // namespace

std::filesystem::path DefaultFontFolder() { return "/usr/share/fonts/truetype/dejavu"; }

std::filesystem::path DefaultDevanagariFont() {
  return "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
}

TextCache::TextCache(SDL_Renderer* renderer, std::filesystem::path fontFolder,
                     std::filesystem::path devanagariFont)
    : renderer_(renderer), folder_(std::move(fontFolder)), devanagari_(std::move(devanagariFont)) {
  // Only the regular face is checked here; a missing bold face shows itself when Font first opens
  // it, and throws there.
  if (!std::filesystem::exists(folder_ / "DejaVuSans.ttf"))
    throw std::runtime_error("no DejaVu font in " + folder_.string());
  if (!std::filesystem::exists(devanagari_)) {
    spdlog::warn("no Devanagari font at {}: Hindi shows as boxes", devanagari_.string());
    // The empty path is the mark for "not installed": DevanagariFont then returns null and its
    // callers fall back to Font.
    devanagari_.clear();
  }
  // TTF_Init counts its callers, so each cache's TTF_Quit undoes only its own start.
  if (TTF_Init() != 0)
    throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
}

// The textures belong to the renderer, so it must still exist here, and the fonts have to be
// closed before TTF_Quit shuts the library down.
TextCache::~TextCache() {
  for (auto& [key, text] : texts_) SDL_DestroyTexture(text.texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  for (auto& [key, font] : devanagariFonts_) TTF_CloseFont(font);
  TTF_Quit();
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  // Clamped before the lookup, so requests for 200 and 300 share the one entry for 160.
  pixelSize = std::clamp(pixelSize, 4, kMaxPixelSize);
  // A reference to the map's slot, null the first time. If opening fails the slot stays null, so
  // the next call tries again.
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

TTF_Font* TextCache::DevanagariFont(int pixelSize, bool bold) {
  if (devanagari_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, kMaxPixelSize);
  auto& font = devanagariFonts_[{pixelSize, bold}];
  if (!font) {
    std::filesystem::path file = devanagari_;
    // Bold uses a heavier face lying beside the configured one, and falls back to the regular
    // weight when there is none.
    if (bold) {
      std::filesystem::path heavy = devanagari_.parent_path() / "NotoSansDevanagari-Bold.ttf";
      if (std::filesystem::exists(heavy)) file = heavy;
    }
    font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    TTF_SetFontScriptName(font, "Deva");
  }
  return font;
}

// A run of Devanagari, or of anything else; spaces, digits and signs both faces have stay with
// the run they are in, so a Hindi sentence is shaped whole.
std::vector<TextCache::Run> TextCache::SplitRuns(const std::string& line) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    // The lead byte tells how many bytes a UTF-8 character has, so that none is split: 110xxxxx is
    // two, 1110xxxx three. At a cut-off end substr gives fewer bytes, hence the size check below
    // before piece[1] is read.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    const std::string piece = line.substr(i, length);
    i += length;
    const bool shared = length == 1 && !std::isalpha(b);
    // U+0900 to U+097F are exactly the three-byte sequences that start with E0 A4 or E0 A5.
    const bool devanagari = length == 3 && b == 0xE0 && piece.size() == 3 &&
                            (static_cast<unsigned char>(piece[1]) == 0xA4 ||
                             static_cast<unsigned char>(piece[1]) == 0xA5);
    if (!runs.empty() && (shared || runs.back().devanagari == devanagari))
      runs.back().text += piece;
    else
      runs.push_back({piece, devanagari});
  }
  // With न as a sample, "12 न ok" gives "12 ", "न " and "ok": digits and spaces join the run
  // before them, and at the start of a line they open a non-Devanagari run.
  return runs;
}

// Each run is measured in the font that RenderMixedLine will pick for it, so wrapping and drawing
// agree; a run that cannot be measured adds nothing.
int TextCache::MeasureMixed(const std::string& line, int pixelSize, bool bold) {
  int total = 0;
  for (const Run& run : SplitRuns(line)) {
    TTF_Font* font = run.devanagari ? DevanagariFont(pixelSize, bold) : nullptr;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font ? font : Font(pixelSize, bold), run.text.c_str(), &w, &h) == 0) total += w;
  }
  return total;
}

std::vector<std::string> TextCache::WrapMixed(const std::string& text, int pixelSize, bool bold,
                                              int wrapWidth) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets a text that ends in a line break yield a last empty line; after the final piece
  // start is size + 1, which ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (wrapWidth <= 0 || MeasureMixed(line, pixelSize, bold) <= wrapWidth) {
      lines.push_back(line);
      continue;
    }
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t space = std::min(line.find(' ', at), line.size());
      const std::string word = line.substr(at, space - at);
      at = space + 1;
      const std::string longer = current.empty() ? word : current + " " + word;
      // Greedy filling: the line is measured whole with the next word added, and closed when that
      // is too wide. A single word wider than wrapWidth is not cut but gets a line to itself. The
      // space at a break is dropped.
      if (!current.empty() && MeasureMixed(longer, pixelSize, bold) > wrapWidth) {
        lines.push_back(current);
        current = word;
      } else {
        current = longer;
      }
    }
    lines.push_back(current);
  }
  return lines;
}

// Joins the runs of one line on a common baseline. The caller frees the surface.
SDL_Surface* TextCache::RenderMixedLine(const std::string& line, int pixelSize, bool bold,
                                        const SDL_Color& ink) {
  std::vector<std::pair<SDL_Surface*, int>> parts;  // surface, ascent
  int width = 0;
  int ascent = 0;
  int descent = 0;
  for (const Run& run : SplitRuns(line)) {
    TTF_Font* deva = run.devanagari ? DevanagariFont(pixelSize, bold) : nullptr;
    TTF_Font* font = deva ? deva : Font(pixelSize, bold);
    SDL_Surface* part = TTF_RenderUTF8_Blended(font, run.text.c_str(), ink);
    if (!part) continue;
    const int a = TTF_FontAscent(font);
    parts.push_back({part, a});
    width += part->w;
    ascent = std::max(ascent, a);
    // What lies under the baseline. The line is as tall as the highest ascent plus the deepest
    // descent, which may come from different fonts.
    descent = std::max(descent, part->h - a);
  }
  const int height = std::max(1, ascent + descent);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), height, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  int x = 0;
  for (auto [part, a] : parts) {
    if (out) {
      // Copies ink and alpha unchanged. Blending onto the transparent surface would multiply the
      // ink by its alpha now and again when drawn, leaving dark edges.
      SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
      // With ascents of 15 and 17 the first part starts 2 pixels down, which puts both baselines
      // at 17.
      SDL_Rect to{x, ascent - a, part->w, part->h};
      SDL_BlitSurface(part, nullptr, out, &to);
    }
    x += part->w;
    SDL_FreeSurface(part);
  }
  return out;
}

SDL_Surface* TextCache::RenderMixed(const std::string& text, int pixelSize, bool bold,
                                    int wrapWidth, LineAlign align, const SDL_Color& ink) {
  std::vector<SDL_Surface*> lines;
  int width = 0;
  int height = 0;
  for (const std::string& line : WrapMixed(text, pixelSize, bold, wrapWidth)) {
    SDL_Surface* s = RenderMixedLine(line, pixelSize, bold, ink);
    if (!s) continue;
    lines.push_back(s);
    width = std::max(width, s->w);
    height += s->h;
  }
  // Null when no line could be rendered, which Get passes on as "nothing to draw".
  SDL_Surface* out = lines.empty() ? nullptr
                                   : SDL_CreateRGBSurfaceWithFormat(0, width, height, 32,
                                                                    SDL_PIXELFORMAT_ARGB8888);
  int y = 0;
  for (SDL_Surface* s : lines) {
    if (out) {
      const int x = align == LineAlign::Center ? (width - s->w) / 2
                    : align == LineAlign::Right ? width - s->w
                                                : 0;
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      SDL_Rect to{x, y, s->w, s->h};
      SDL_BlitSurface(s, nullptr, out, &to);
    }
    y += s->h;
    // Freed even when the joint surface could not be made, so a failure leaks nothing.
    SDL_FreeSurface(s);
  }
  return out;
}

SDL_Surface* TextCache::RenderSurface(const std::string& text, int pixelSize, bool bold) {
  if (text.empty()) return nullptr;
  return TTF_RenderUTF8_Blended(Font(pixelSize, bold), text.c_str(), SDL_Color{255, 255, 255, 255});
}

std::pair<int, int> TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
  int w = 0;
  int h = 0;
  if (!text.empty() && LegacyDevanagari::HasDevanagari(text))
    return {MeasureMixed(text, pixelSize, bold), TTF_FontHeight(Font(pixelSize, bold))};
  if (text.empty() || TTF_SizeUTF8(Font(pixelSize, bold), text.c_str(), &w, &h) != 0) return {0, 0};
  return {w, h};
}

const TextCache::Text* TextCache::Get(const std::string& text, int pixelSize, bool bold,
                                      int wrapWidth, LineAlign align, Color color) {
  if (text.empty()) return nullptr;
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  const SDL_Color ink{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
  // An alpha that rounds to 0 would be invisible, so no texture is made for it.
  if (ink.a == 0) return nullptr;
  // The key holds the colour in bytes, so floats that round alike share a texture: (1, 0.5, 0, 1)
  // becomes FF8000FF.
  const std::uint32_t packed = static_cast<std::uint32_t>(ink.r) << 24 | ink.g << 16 | ink.b << 8 | ink.a;
  Key key{text, pixelSize, bold, wrapWidth, align, packed};
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TTF_Font* font = Font(pixelSize, bold);
    // The alignment is a setting of the font, which all texts of this size and weight share, so it
    // is set again before each render.
    TTF_SetFontWrappedAlign(font, align == LineAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == LineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* surface =
        LegacyDevanagari::HasDevanagari(text) ? RenderMixed(text, pixelSize, bold, wrapWidth, align, ink)
        : text.find('\n') != std::string::npos || wrapWidth > 0
            ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), ink, static_cast<Uint32>(wrapWidth))
            : TTF_RenderUTF8_Blended(font, text.c_str(), ink);
    // Failures are not stored; the next call with the same text tries again.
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
  // Marks the text as used in this frame. Map entries do not move, so the returned pointer holds
  // while others are added, until EndFrame drops this text.
  it->second.lastUsed = frame_;
  return &it->second;
}

void TextCache::EndFrame(std::uint64_t keepFrames) {
  ++frame_;
  for (auto it = texts_.begin(); it != texts_.end();) {
    // A text used in the frame just ended has an age of 1 here. With keepFrames 300, one last used
    // at frame 10 goes when the counter reaches 311.
    if (frame_ - it->second.lastUsed > keepFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kp
