#pragma once
// Fonts and rendered texts for the window. Texts are rendered once per (text, size, weight,
// wrap, colour); a text not drawn for a few seconds' worth of frames is
// let go, so counters that change every frame do not pile up. SDL_ttf shapes with HarfBuzz;
// DejaVu is the face, and every run of Devanagari code points is drawn in Noto Sans Devanagari
// instead (DejaVu has no Devanagari, Noto's face no Latin letters), so Hindi shows wherever it
// comes from: a converted game text or a chat line.
//
// Owned by the RenderWindow; lives inside its SDL_Renderer's life.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/Color.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;
typedef struct _TTF_Font TTF_Font;

namespace kp {

// Where the DejaVu faces are looked for (the Debian package's folder).
std::filesystem::path DefaultFontFolder();
// The Devanagari face (Debian's Noto package); without it Devanagari shows in DejaVu's boxes.
std::filesystem::path DefaultDevanagariFont();

class TextCache {
 public:
  struct Text {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };

  // Throws std::runtime_error when SDL_ttf cannot start or the face is missing.
  TextCache(SDL_Renderer* renderer, std::filesystem::path fontFolder = DefaultFontFolder(),
            std::filesystem::path devanagariFont = DefaultDevanagariFont());
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  TTF_Font* Font(int pixelSize, bool bold = false);
  // The Devanagari face at that size; null when it is not installed.
  TTF_Font* DevanagariFont(int pixelSize, bool bold = false);
  // How the lines of a text of several lines line up with each other.
  enum class LineAlign { Left, Center, Right };
  // Null for an empty text. wrapWidth 0: lines break only at '\n'. The colour is rendered into
  // the texture (drawn with no colour modulation, the fast copy), one texture per colour.
  const Text* Get(const std::string& text, int pixelSize, bool bold = false, int wrapWidth = 0,
                  LineAlign align = LineAlign::Left, Color color = Color::White());
  // Width and height of the text on one line, in pixels (0 x 0 when it cannot be measured).
  std::pair<int, int> Measure(const std::string& text, int pixelSize, bool bold = false);
  // The white text as a surface the caller frees (for painting into sprites).
  SDL_Surface* RenderSurface(const std::string& text, int pixelSize, bool bold = false);

  // Call once per drawn frame; lets go of texts unused for `keepFrames` frames.
  void EndFrame(std::uint64_t keepFrames = 300);
  std::size_t CachedTexts() const { return texts_.size(); }

 private:
  using Key = std::tuple<std::string, int, bool, int, LineAlign, std::uint32_t>;
  struct Run {
    std::string text;
    bool devanagari;
  };
  static std::vector<Run> SplitRuns(const std::string& line);
  int MeasureMixed(const std::string& line, int pixelSize, bool bold);
  std::vector<std::string> WrapMixed(const std::string& text, int pixelSize, bool bold, int wrapWidth);
  SDL_Surface* RenderMixedLine(const std::string& line, int pixelSize, bool bold, const SDL_Color& ink);
  SDL_Surface* RenderMixed(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                           LineAlign align, const SDL_Color& ink);
  SDL_Renderer* renderer_;
  std::filesystem::path folder_;
  std::filesystem::path devanagari_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::pair<int, bool>, TTF_Font*> devanagariFonts_;
  std::map<Key, Text> texts_;
  std::uint64_t frame_ = 0;
};

}  // namespace kp
