#pragma once
// Draws view trees onto an SDL_Renderer whose logical size is the 1280 x 720 canvas: images
// (named sprites or decoded pictures, tinted, filled, scrolled), labels, input fields, and the
// default looks of toggles and sliders that bring no pictures of their own. Opacity multiplies
// down the tree through canvas groups; a button held down or not usable dims its own subtree.
// A parent is drawn before its children, children in order; hidden elements and everything
// below a group of no opacity are skipped.
//
// Used by the RenderWindow and by tests on an offscreen software renderer; lives inside its
// SDL_Renderer's life. Sprites and texts are cached across frames, never made per frame for an
// unchanged tree.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "platform/render/PictureTextures.h"
#include "platform/render/RichText.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/TextCache.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kp {

class Image;
class InputRouter;
class Label;
class ViewElement;

class ViewRenderer {
 public:
  static constexpr std::string_view kCardBack = "card:back";

  ViewRenderer(SDL_Renderer* renderer, std::filesystem::path fontFolder = DefaultFontFolder());
  ~ViewRenderer();
  ViewRenderer(const ViewRenderer&) = delete;
  ViewRenderer& operator=(const ViewRenderer&) = delete;

  // Clears to black and draws the trees bottom first; the router (may be null) gives the
  // pressed button and the focused field. Ends the frame for the caches.
  void DrawFrame(const std::vector<ViewElement*>& roots, const InputRouter* input = nullptr);
  // Draws one tree over what is there.
  void DrawTree(ViewElement& root, const InputRouter* input = nullptr);
  void EndFrame();

  TextCache& Texts() { return texts_; }
  SpriteAtlas& Sprites() { return sprites_; }
  PictureTextures& Pictures() { return pictures_; }

  // Corners of a rect in canvas units, as WorldQuad gives them: bottom left, bottom right,
  // top right, top left; and the texture coordinates of the same corners.
  using Corners = std::array<Vec2, 4>;

 private:
  struct Look {
    float alpha = 1.f;
    float dim = 1.f;  // multiplies colour channels (pressed and unusable buttons)
  };

  void DrawElement(ViewElement& e, Look look);
  void DrawOwn(ViewElement& e, const Look& look);
  void DrawImage(ViewElement& e, const Image& image, const Look& look);
  // A sprite turned on the screen or cut by a radial fill, from a texture made for that turn or
  // cut (a straight copy, far cheaper in software than textured triangles). False when the
  // image is not drawn so (scaled, mirrored, flipping, scrolled, both turned and cut).
  bool DrawVariant(ViewElement& e, const Image& image, Color color);
  // A large sprite with a covered middle: the middle copied, only the rim blended. False when
  // the image is not an upright rect at its painted size.
  bool DrawSplit(ViewElement& e, const Image& image, const SpriteAtlas::Sprite& sprite);
  void DrawLabel(ViewElement& e, const Label& label, const Look& look);
  void DrawInputField(ViewElement& e, const Look& look);
  void DrawToggleMark(ViewElement& e, const Look& look);
  void DrawSliderParts(ViewElement& e, const Look& look);
  // A text on the element's rect, `margin` canvas units in from its sides; clipTail shows the
  // end of a text too wide for it (an input field's last letters) instead of wrapping it.
  void DrawText(ViewElement& e, const std::string& text, int fontSize, bool bold, Color color,
                int alignment, bool clipTail, float margin = 0.f);
  void DrawRuns(ViewElement& e, const Label& label, const Look& look, bool legacyHindi);
  struct RunLine {
    std::vector<const TextCache::Text*> parts;
    float width = 0.f, height = 0.f;  // in pixels
  };
  std::vector<RunLine> LayRuns(const std::vector<TextRun>& runs, float pixelsPerUnit,
                               const std::function<Color(const TextRun&)>& color,
                               const std::function<int(const TextRun&)>& fontSize);
  // A label in the legacy Hindi font shows its text converted to Devanagari; the conversions
  // are kept, since the same few texts are drawn every frame.
  const std::string& Shown(const std::string& text, bool legacyHindi);
  // A part of the element's rect, in rect fractions (0..1, y up), with texture coordinates.
  void DrawPart(ViewElement& e, SDL_Texture* texture, Vec2 from, Vec2 to, Vec2 uvFrom,
                Vec2 uvTo, Color color, bool opaque);
  // A named sprite over a part of the element's rect; a plain rect of the tint if unknown.
  void Part(ViewElement& e, std::string_view sprite, int width, int height, Vec2 from, Vec2 to,
            Color tint, Vec2 uvTo = {1.f, 1.f});
  void DrawRadial(ViewElement& e, SDL_Texture* texture, float amount, bool clockwise,
                  Color color);
  void DrawQuad(SDL_Texture* texture, const Corners& canvas, const Corners& uv, Color color,
                bool opaque);
  void DrawFan(SDL_Texture* texture, const std::vector<Vec2>& canvas, const std::vector<Vec2>& uv,
               Color color);
  // Canvas point of a rect fraction of the element (flip narrowing included).
  Vec2 RectPoint(const ViewElement& e, Vec2 fraction) const;
  // Pixels per canvas unit of the element's rect, leaving out its own scale (which tweens
  // animate), so sprites and texts keep one texture through a scale tween.
  float PixelsPerUnit(const ViewElement& e) const;
  // The image's sprite, or the card back for a card face not yet turned over.
  std::string_view SpriteShown(const ViewElement& e, const Image& image) const;
  bool HasPictures(ViewElement& e) const;

  SDL_Renderer* renderer_;
  TextCache texts_;
  std::unordered_map<std::string, std::string> converted_;
  SpriteAtlas sprites_;
  PictureTextures pictures_;
  const InputRouter* input_ = nullptr;
  float outputScale_ = 1.f;
};

}  // namespace kp
