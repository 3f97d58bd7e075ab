/*
 * Draws trees of view elements with SDL, parents before children, so later elements cover earlier
 * ones. A Look of alpha and dim is handed down the tree and multiplied into each element's colour.
 * Images, control parts and texts are worked out as fractions of the element's rect, y up, and
 * most end in DrawPart and DrawQuad, which place them on the screen; sprites that need no general
 * mapping take the shortcuts DrawSplit and DrawVariant first. Textures come from the text, sprite
 * and picture caches, which EndFrame must age once per frame after the last tree is drawn.
 */
#include "platform/render/ViewRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/render/CanvasGeometry.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/InputRouter.h"
#include "platform/render/RichText.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/text/LegacyDevanagari.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

// Factors on red, green and blue for a button held down and for one that cannot be clicked; alpha
// is left alone.
constexpr float kPressedDim = 0.75f;
constexpr float kUnusableDim = 0.5f;
constexpr float kPi = 3.14159265f;

SDL_Color ToSdl(Color c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Dim darkens the colour and alpha fades it, each without touching the other.
Color Shaded(Color c, float alpha, float dim) {
  return {c.r * dim, c.g * dim, c.b * dim, c.a * alpha};
}

// Horizontal (0 left, 1 centre, 2 right) and vertical (0 upper, 1 middle, 2 lower) parts of
// an alignment.
int Column(int alignment) { return alignment % 3; }
// Alignment 5, for example, is row 1 and column 2: middle right.
int Row(int alignment) { return alignment / 3; }

// Only the horizontal part matters between the lines of a text; the vertical part is applied when
// the whole block is placed in its rect.
TextCache::LineAlign LineAlignOf(int alignment) {
  switch (Column(alignment)) {
    case 1: return TextCache::LineAlign::Center;
    case 2: return TextCache::LineAlign::Right;
    default: return TextCache::LineAlign::Left;
  }
}

// The point on the border of the unit square around (0.5, 0.5) in the direction `angle`
// (radians, 0 up, growing clockwise).
Vec2 SquareBorder(float angle) {
  const float dx = std::sin(angle);
  const float dy = std::cos(angle);
  // Stretches the direction until its longer component reaches the border: at 45 degrees both are
  // 0.707, t is 0.707 and the point is the corner (1, 1). Sine and cosine are never both 0, so the
  // division holds.
  const float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
  return {0.5f + dx * t, 0.5f + dy * t};
}

}  // namespace

// The sprites get the same text cache, so letters on cards and badges use the fonts the labels
// have opened.
ViewRenderer::ViewRenderer(SDL_Renderer* renderer, std::filesystem::path fontFolder)
    : renderer_(renderer),
      texts_(renderer, std::move(fontFolder)),
      sprites_(renderer, texts_),
      pictures_(renderer) {}

ViewRenderer::~ViewRenderer() = default;

// Clears to black and draws the roots in the order given, the last on top. Null roots are skipped.
// The finished picture is not presented here; that is left to the caller.
void ViewRenderer::DrawFrame(const std::vector<ViewElement*>& roots, const InputRouter* input) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (ViewElement* root : roots)
    if (root) DrawTree(*root, input);
  EndFrame();
}

// Draws one tree without clearing or ageing the caches, so a caller that uses it directly must
// call EndFrame itself.
void ViewRenderer::DrawTree(ViewElement& root, const InputRouter* input) {
  float sx = 1.f;
  float sy = 1.f;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  // Pixels per render unit. Sprites and letters are made at this density, so they stay sharp when
  // the output is scaled.
  outputScale_ = sy > 0.f ? sy : 1.f;
  input_ = input;
  DrawElement(root, Look{});
  // The input router is only borrowed for the walk and is not kept past it.
  input_ = nullptr;
}

void ViewRenderer::EndFrame() {
  texts_.EndFrame();
  sprites_.EndFrame();
  pictures_.EndFrame();
}

// Look is passed by value: what an element multiplies in reaches its children but not its
// siblings.
void ViewRenderer::DrawElement(ViewElement& e, Look look) {
  if (!e.ActiveInHierarchy() || e.IsDestroyed()) return;
  // Groups multiply: 0.5 inside 0.5 leaves 0.25 for what lies below.
  if (const CanvasGroup* group = e.GetComponent<CanvasGroup>()) look.alpha *= group->alpha;
  // Children can only inherit this alpha or less while group alphas stay within 0 to 1, so the
  // whole branch is skipped.
  if (look.alpha <= 0.001f) return;
  if (const Button* button = e.GetComponent<Button>()) {
    // Being unusable is tested first, so such a button is not dimmed a second time for being
    // pressed. The children share the dim, which keeps caption and face alike.
    if (!button->CanClick())
      look.dim *= kUnusableDim;
    else if (input_ && input_->Pressed() == &e)
      look.dim *= kPressedDim;
  }
  DrawOwn(e, look);
  // Drawing changes nothing in the tree, so its child list is walked as it stands.
  for (const auto& child : e.Children()) DrawElement(*child, look);
}

// Draws the element's own parts from back to front: image, control marks, then label. Returning
// for an empty rect or a zero scale skips just these; DrawElement still visits the children. The
// callees rely on this check when they divide by the size.
void ViewRenderer::DrawOwn(ViewElement& e, const Look& look) {
  const Vec2 size = e.Size();
  if (size.x <= 0.f || size.y <= 0.f) return;
  const Vec3 scale = e.LossyScale();
  if (scale.x == 0.f || scale.y == 0.f) return;
  if (const Image* image = e.GetComponent<Image>()) DrawImage(e, *image, look);
  if (e.GetComponent<Toggle>()) DrawToggleMark(e, look);
  if (e.GetComponent<Slider>()) DrawSliderParts(e, look);
  if (e.GetComponent<InputField>()) DrawInputField(e, look);
  if (const Label* label = e.GetComponent<Label>()) DrawLabel(e, *label, look);
}

std::string_view ViewRenderer::SpriteShown(const ViewElement& e, const Image& image) const {
  // A card is given its face before it turns over; until it has turned past the edge, what
  // faces the player is its back.
  const std::string_view name = image.sprite;
  if (name.substr(0, 5) == "card:" && name != kCardBack && ShowsCardBack(e.LocalEulerAngles().y))
    return kCardBack;
  // A view into the image's own string, so it must be used before that string changes.
  return name;
}

float ViewRenderer::PixelsPerUnit(const ViewElement& e) const {
  // The parent's scale is taken, not the element's own, so an element that pulses by its own scale
  // keeps one texture and stretches it instead of asking for a new size each frame. With unequal
  // axes the larger wins: output 2 and parent (1, 1.5) give 3.
  const Vec3 s = e.Parent() ? e.Parent()->LossyScale() : Vec3::One();
  return outputScale_ * std::max(std::fabs(s.x), std::fabs(s.y));
}

// Maps a fraction of the rect, (0, 0) lower left and (1, 1) upper right, to canvas coordinates.
// For a 200 x 100 rect with its pivot in the middle and no flip, (1, 0) becomes the local point
// (100, -50) before the transform.
Vec2 ViewRenderer::RectPoint(const ViewElement& e, Vec2 f) const {
  const Vec2 size = e.Size();
  const Vec2 pivot = e.Pivot();
  const Vec2 flip = FlipFactor(e);
  return e.LocalToWorld({(f.x - pivot.x) * size.x * flip.x, (f.y - pivot.y) * size.y * flip.y})
      .xy();
}

// Picks the texture, then the part of the rect it covers, then the cut for fill and scrolling.
void ViewRenderer::DrawImage(ViewElement& e, const Image& image, const Look& look) {
  Color color = Shaded(image.color, look.alpha, look.dim);
  if (color.a <= 0.001f) return;
  SDL_Texture* texture = nullptr;
  bool opaque = false;
  Vec2 from{0.f, 0.f};
  Vec2 to{1.f, 1.f};
  if (image.picture) {
    const PictureTextures::Entry* picture = pictures_.Get(image.picture);
    // A picture that has no entry draws nothing, not even a coloured rect.
    if (!picture) return;
    texture = picture->texture;
    if (image.preserveAspect && picture->width > 0 && picture->height > 0) {
      const Vec2 size = e.Size();
      const float want = static_cast<float>(picture->width) / picture->height;
      // Compares width to height of picture and rect; the spare room is split evenly. A 200 x 100
      // picture in a square rect has want 2 and have 1, so h is 0.5 and it fills y from 0.25 to
      // 0.75.
      const float have = size.x / size.y;
      if (have > want) {
        const float w = want / have;
        from.x = 0.5f - w / 2;
        to.x = 0.5f + w / 2;
      } else {
        const float h = have / want;
        from.y = 0.5f - h / 2;
        to.y = 0.5f + h / 2;
      }
    }
  } else {
    // Turned and part-filled sprites may have a ready-made texture; true also means there was
    // nothing to draw.
    if (DrawVariant(e, image, color)) return;
    const float k = PixelsPerUnit(e);
    const Vec2 size = e.Size();
    // A texture shown in part (a reel strip) is painted at the size its whole would have.
    const float across = image.textureScale.x > 0.f && image.textureScale.x < 1.f ? image.textureScale.x : 1.f;
    // A rect 130 pixels high with textureScale.y 0.25 asks for a sprite 520 high, so the quarter
    // that shows has one texel per pixel.
    const float down = image.textureScale.y > 0.f && image.textureScale.y < 1.f ? image.textureScale.y : 1.f;
    const SpriteAtlas::Sprite* sprite =
        sprites_.Get(SpriteShown(e, image), static_cast<int>(std::lround(size.x * k / across)),
                     static_cast<int>(std::lround(size.y * k / down)), color);
    if (sprite && !sprite->bands.empty() && DrawSplit(e, image, *sprite)) return;
    if (sprite) {
      // The tint is in the texture: a straight copy.
      texture = sprite->texture;
      // Lets DrawQuad switch blending off.
      opaque = sprite->opaque;
      color = Color::White();
    }
  }
  // Without a texture an unknown sprite goes on and becomes a plain rect in the image's colour; a
  // picture does not.
  if (!texture && image.picture) return;
  const float amount = std::clamp(image.fillAmount, 0.f, 1.f);
  switch (image.fillMethod) {
    case FillMethod::Radial360:
      if (amount < 1.f) {
        DrawRadial(e, texture, amount, image.fillClockwise, color);
        return;
      }
      break;
    case FillMethod::Horizontal:
      // Keeps the left share of the covered part; the vertical case keeps the lower share.
      to.x = from.x + (to.x - from.x) * amount;
      if (amount <= 0.f) return;
      break;
    case FillMethod::Vertical:
      to.y = from.y + (to.y - from.y) * amount;
      if (amount <= 0.f) return;
      break;
    case FillMethod::None:
      break;
  }
  if (to.x <= from.x || to.y <= from.y) return;
  // The texture covers the (aspect-kept) part; a fill cuts texture and part alike.
  const Vec2 uvFrom{0.f, 0.f};
  // The texture is cut by the same share as the rect: at 0.25 a quarter of the image shows at its
  // normal width instead of the whole squeezed.
  const Vec2 uvTo{image.fillMethod == FillMethod::Horizontal ? amount : 1.f,
                  image.fillMethod == FillMethod::Vertical ? amount : 1.f};
  const Vec2 scale = image.textureScale;
  const Vec2 offset = image.textureOffset;
  const bool scrolled = offset.x != 0.f || offset.y != 0.f || scale.x != 1.f || scale.y != 1.f;
  if (!scrolled) {
    DrawPart(e, texture, from, to, uvFrom, uvTo, color, opaque);
    return;
  }
  // A scrolled or tiled texture repeats: cut the part where the coordinates wrap.
  const float u0 = uvFrom.x * scale.x + offset.x;
  // Texture coordinates in repeats: offset 0.75 with scale 1 runs from 0.75 to 1.75, which becomes
  // one piece for the first quarter of the part and one for the rest.
  const float u1 = uvTo.x * scale.x + offset.x;
  const float v0 = uvFrom.y * scale.y + offset.y;
  const float v1 = uvTo.y * scale.y + offset.y;
  // A zero or negative scale leaves an empty range, and the divisions below need a positive one.
  if (u1 <= u0 || v1 <= v0) return;
  // Bounds the number of draws for one image when its scale is very large.
  constexpr int kMaxTiles = 64;
  int tiles = 0;
  for (float ua = u0; ua < u1 - 1e-5f && tiles < kMaxTiles;) {
    // The end of the piece is the next whole number, or the end of the range. The small margin in
    // the loop test drops slivers left by rounding.
    const float ub = std::min(u1, std::floor(ua) + 1.f);
    for (float va = v0; va < v1 - 1e-5f && tiles < kMaxTiles; ++tiles) {
      const float vb = std::min(v1, std::floor(va) + 1.f);
      const Vec2 f0{from.x + (to.x - from.x) * (ua - u0) / (u1 - u0),
                    from.y + (to.y - from.y) * (va - v0) / (v1 - v0)};
      const Vec2 f1{from.x + (to.x - from.x) * (ub - u0) / (u1 - u0),
                    from.y + (to.y - from.y) * (vb - v0) / (v1 - v0)};
      // Taking off the whole repeats brings the coordinates back into 0 to 1, so the texture
      // itself need not wrap.
      const float fu = std::floor(ua);
      const float fv = std::floor(va);
      DrawPart(e, texture, f0, f1, {ua - fu, va - fv}, {ub - fu, vb - fv}, color, opaque);
      va = vb;
    }
    ua = ub;
  }
}

// Draws an upright sprite band by band to save blending. False means nothing was drawn and the
// caller must go on.
bool ViewRenderer::DrawSplit(ViewElement& e, const Image& image, const SpriteAtlas::Sprite& sprite) {
  if (image.fillMethod != FillMethod::None || image.textureOffset.x != 0.f ||
      image.textureOffset.y != 0.f || image.textureScale.x != 1.f || image.textureScale.y != 1.f)
    return false;
  const Vec2 tl = CanvasToScreen(RectPoint(e, {0.f, 1.f}));
  const Vec2 br = CanvasToScreen(RectPoint(e, {1.f, 0.f}));
  const Vec2 bl = CanvasToScreen(RectPoint(e, {0.f, 0.f}));
  // Only an upright rect drawn at its painted size: anything else takes the general road.
  if (std::fabs(bl.x - tl.x) > 0.01f || std::fabs(bl.y - br.y) > 0.01f ||
      std::fabs((br.x - tl.x) * outputScale_ - sprite.width) > 0.75f ||
      std::fabs((bl.y - tl.y) * outputScale_ - sprite.height) > 0.75f)
    return false;
  // These settings stay on a texture from earlier draws, so they are set anew; the tint is already
  // in the pixels.
  SDL_SetTextureColorMod(sprite.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(sprite.texture, 255);
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
  auto copy = [&](SDL_Texture* texture, const SDL_Rect& src) {
    if (src.w <= 0 || src.h <= 0) return;
    // The source counts in pixels, the target in render units, hence the division.
    const SDL_FRect dst{tl.x + src.x / outputScale_, tl.y + src.y / outputScale_,
                        src.w / outputScale_, src.h / outputScale_};
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
  };
  // Clear sides are skipped, covered middles copied, only what lies between blended.
  for (const SpriteBand& band : sprite.bands) {
    // For a width of 100 with left 10, right 10, x 20 and w 60, columns 10 to 20 and 80 to 90 are
    // blended, 20 to 80 come from the solid texture, and the outer tens are not touched.
    const int end = sprite.width - band.right;
    if (band.left >= end) continue;
    // No uniform middle in this band: everything between its clear sides is blended in one copy.
    if (band.w <= 0) {
      copy(sprite.texture, {band.left, band.y, end - band.left, band.h});
      continue;
    }
    copy(sprite.texture, {band.left, band.y, band.x - band.left, band.h});
    // A clear middle is a hole and costs nothing. Without a solid texture the blended one serves,
    // slower but with the same look.
    if (!band.clear) copy(sprite.solid ? sprite.solid : sprite.texture, {band.x, band.y, band.w, band.h});
    copy(sprite.texture, {band.x + band.w, band.y, end - band.x - band.w, band.h});
  }
  return true;
}

// Draws a turned or radially filled sprite as an upright copy of a texture made for that state.
// True means the image is dealt with, false that the caller must draw it another way.
bool ViewRenderer::DrawVariant(ViewElement& e, const Image& image, Color color) {
  const bool scrolled = image.textureOffset.x != 0.f || image.textureOffset.y != 0.f ||
                        image.textureScale.x != 1.f || image.textureScale.y != 1.f;
  if (scrolled) return false;
  const bool radial = image.fillMethod == FillMethod::Radial360 && image.fillAmount < 1.f;
  // Straight fills, and scrolling above, are cuts that DrawImage makes itself.
  if (image.fillMethod != FillMethod::None && !radial) return false;
  const float k = PixelsPerUnit(e);
  const int w = static_cast<int>(std::lround(e.Size().x * k));
  const int h = static_cast<int>(std::lround(e.Size().y * k));
  // The rect on the screen, in pixels: is it the painted rect, only turned?
  const Vec2 bl = CanvasToScreen(RectPoint(e, {0.f, 0.f})) * outputScale_;
  const Vec2 br = CanvasToScreen(RectPoint(e, {1.f, 0.f})) * outputScale_;
  const Vec2 tl = CanvasToScreen(RectPoint(e, {0.f, 1.f})) * outputScale_;
  const Vec2 across = br - bl;
  const Vec2 up = tl - bl;
  const float width = std::hypot(across.x, across.y);
  const float height = std::hypot(up.x, up.y);
  // Screen y grows downwards, so an upright rect has across (w, 0) and up (0, -h), which gives -w
  // * h; mirroring turns the sign.
  const float cross = across.x * up.y - across.y * up.x;  // negative unless mirrored
  const float dot = across.x * up.x + across.y * up.y;
  // Refuses rects that are scaled away from the painted size, mirrored, or skewed so that the
  // sides are not at right angles; a turned copy would not match them.
  if (std::fabs(width - w) > 0.75f || std::fabs(height - h) > 0.75f || cross >= 0.f ||
      std::fabs(dot) > 0.01f * width * height)
    return false;
  // As y points down, a positive angle is a clockwise turn.
  const float degrees = std::atan2(across.y, across.x) * 180.f / kPi;
  // Rounded to the nearest stored step, so a spinning sprite uses a limited set of textures.
  int turn = static_cast<int>(std::lround(degrees / SpriteAtlas::kTurnStep));
  const int wholeTurn = static_cast<int>(std::lround(360.f / SpriteAtlas::kTurnStep));
  // C++ keeps the sign in a remainder, so a whole turn is added: step -1 becomes wholeTurn - 1.
  turn = ((turn % wholeTurn) + wholeTurn) % wholeTurn;
  SpriteAtlas::Variant variant;
  if (radial) {
    // A rect both turned and part-filled has no variant and is drawn as a fan instead.
    if (turn != 0) return false;
    const int steps = static_cast<int>(std::lround(std::clamp(image.fillAmount, 0.f, 1.f) *
                                                   SpriteAtlas::kRadialSteps));
    // Rounds to no visible slice: reported as done, so that the general way does not draw a
    // sliver.
    if (steps == 0) return true;
    // The sign carries the direction, which keeps both directions of one amount apart.
    variant = {SpriteAtlas::Variant::Kind::Radial, image.fillClockwise ? steps : -steps};
  } else if (turn != 0) {
    variant = {SpriteAtlas::Variant::Kind::Turned, turn};
  } else {
    return false;  // upright: the plain copy
  }
  const SpriteAtlas::Sprite* sprite = sprites_.Get(SpriteShown(e, image), w, h, color, variant);
  if (!sprite) return false;
  // The variant's texture, upright and centred where the rect's centre is.
  const Vec2 centre = CanvasToScreen(RectPoint(e, {0.5f, 0.5f}));
  // The variant's own size is used, not the rect's, since the box around a turned sprite can be
  // larger than the sprite.
  const float vw = sprite->width / outputScale_;
  const float vh = sprite->height / outputScale_;
  const SDL_FRect dst{centre.x - vw / 2, centre.y - vh / 2, vw, vh};
  SDL_SetTextureBlendMode(sprite->texture, sprite->opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(sprite->texture, 255);
  SDL_RenderCopyF(renderer_, sprite->texture, nullptr, &dst);
  return true;
}

// Draws the piece from..to of the element's rect with the piece uvFrom..uvTo of the texture.
// Corners run lower left, lower right, upper right, upper left, an order DrawQuad depends on.
void ViewRenderer::DrawPart(ViewElement& e, SDL_Texture* texture, Vec2 from, Vec2 to,
                            Vec2 uvFrom, Vec2 uvTo, Color color, bool opaque) {
  const Corners canvas = {RectPoint(e, from), RectPoint(e, {to.x, from.y}), RectPoint(e, to),
                          RectPoint(e, {from.x, to.y})};
  // Textures have y down.
  const Corners uv = {Vec2{uvFrom.x, 1.f - uvFrom.y}, Vec2{uvTo.x, 1.f - uvFrom.y},
                      Vec2{uvTo.x, 1.f - uvTo.y}, Vec2{uvFrom.x, 1.f - uvTo.y}};
  DrawQuad(texture, canvas, uv, color, opaque);
}

void ViewRenderer::DrawRadial(ViewElement& e, SDL_Texture* texture, float amount,
                              bool clockwise, Color color) {
  if (amount <= 0.f) return;
  // A fan from the centre: start at the top, pass the corners on the way, stop at the amount.
  const float end = amount * 2.f * kPi;
  std::vector<Vec2> fractions{{0.5f, 0.5f}, {0.5f, 1.f}};
  // Passes each corner that lies before the end. At amount 0.5 the fan is centre, top, (1, 1), (1,
  // 0), then the bottom middle (0.5, 0). The strict < keeps a corner that is itself the end from
  // being added twice.
  for (float corner = kPi / 4; corner < end; corner += kPi / 2) fractions.push_back(SquareBorder(corner));
  fractions.push_back(SquareBorder(end));
  std::vector<Vec2> canvas;
  std::vector<Vec2> uv;
  for (Vec2 f : fractions) {
    // The other direction mirrors the outline. The texture point is taken from the mirrored
    // fraction as well, so the image itself is not mirrored.
    if (!clockwise) f.x = 1.f - f.x;
    canvas.push_back(RectPoint(e, f));
    uv.push_back({f.x, 1.f - f.y});
  }
  DrawFan(texture, canvas, uv, color);
}

// Chooses the cheapest way that gives the right result: a filled rect, a plain copy, or two
// triangles for anything turned, skewed or mirrored.
void ViewRenderer::DrawQuad(SDL_Texture* texture, const Corners& c, const Corners& uv,
                            Color color, bool opaque) {
  const SDL_Color tint = ToSdl(color);
  if (tint.a == 0) return;
  const Vec2 bl = CanvasToScreen(c[0]);
  const Vec2 br = CanvasToScreen(c[1]);
  const Vec2 tr = CanvasToScreen(c[2]);
  const Vec2 tl = CanvasToScreen(c[3]);
  constexpr float kEps = 0.01f;
  // The last two tests leave out mirrored rects, which a plain copy would draw the wrong way
  // round.
  const bool upright = std::fabs(bl.y - br.y) < kEps && std::fabs(tl.y - tr.y) < kEps &&
                       std::fabs(bl.x - tl.x) < kEps && std::fabs(br.x - tr.x) < kEps &&
                       br.x > bl.x && bl.y > tl.y;
  if (!texture && upright) {
    SDL_SetRenderDrawBlendMode(renderer_, tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, tint.a);
    const SDL_FRect rect{tl.x, tl.y, br.x - bl.x, bl.y - tl.y};
    SDL_RenderFillRectF(renderer_, &rect);
    return;
  }
  if (!texture) texture = sprites_.White();
  if (!texture) return;
  // Blending is dropped only when texture and tint are both fully opaque.
  SDL_SetTextureBlendMode(texture, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // Corner 0 is lower left and 3 upper left; the copy needs texture coordinates that run the same
  // way as the screen.
  if (upright && uv[1].x > uv[0].x && uv[0].y > uv[3].y) {
    // The plain copy: the fast path of every renderer.
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // Whole texels, at least one, inside the texture (a 1 x 1 white stays whole when cut).
    SDL_Rect src;
    src.x = std::clamp(static_cast<int>(std::lround(uv[3].x * tw)), 0, tw - 1);
    src.y = std::clamp(static_cast<int>(std::lround(uv[3].y * th)), 0, th - 1);
    // For a texture 400 wide, u from 0.25 to 0.5 gives src.x 100 and src.w 100. The bound tw -
    // src.x keeps the end within the texture.
    src.w = std::clamp(static_cast<int>(std::lround((uv[1].x - uv[3].x) * tw)), 1, tw - src.x);
    src.h = std::clamp(static_cast<int>(std::lround((uv[1].y - uv[3].y) * th)), 1, th - src.y);
    const SDL_FRect dst{tl.x, tl.y, br.x - bl.x, bl.y - tl.y};
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
    return;
  }
  // Here the vertices carry the tint; a modulation left from an earlier copy would be multiplied
  // in as well.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_Vertex v[4];
  const Vec2 screen[4] = {bl, br, tr, tl};
  for (int i = 0; i < 4; ++i) v[i] = {{screen[i].x, screen[i].y}, tint, {uv[i].x, uv[i].y}};
  // Two triangles that share the diagonal from lower left to upper right.
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, texture, v, 4, kIndices, 6);
}

// Draws triangles that all start at the first point, so the outline must be given in order around
// it.
void ViewRenderer::DrawFan(SDL_Texture* texture, const std::vector<Vec2>& canvas,
                           const std::vector<Vec2>& uv, Color color) {
  if (canvas.size() < 3) return;
  if (!texture) texture = sprites_.White();
  if (!texture) return;
  const SDL_Color tint = ToSdl(color);
  std::vector<SDL_Vertex> v;
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    const Vec2 s = CanvasToScreen(canvas[i]);
    v.push_back({{s.x, s.y}, tint, {uv[i].x, uv[i].y}});
  }
  std::vector<int> indices;
  // Five points give three triangles: 0 1 2, 0 2 3 and 0 3 4.
  for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderGeometry(renderer_, texture, v.data(), static_cast<int>(v.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

// ---------------------------------------------------------------- texts

const std::string& ViewRenderer::Shown(const std::string& text, bool legacyHindi) {
  // Other fonts get their own string back without a copy. Otherwise the result lives in the cache,
  // so a caller must use or copy it before the next call, which may clear the cache.
  if (!legacyHindi) return text;
  auto it = converted_.find(text);
  if (it != converted_.end()) return it->second;
  // A plain limit on memory: emptied whole, after which the texts still in use are converted once
  // more.
  if (converted_.size() > 512) converted_.clear();
  return converted_.emplace(text, LegacyDevanagari::ToUnicode(text)).first->second;
}

void ViewRenderer::DrawLabel(ViewElement& e, const Label& label, const Look& look) {
  if (label.text.empty()) return;
  const Color color = Shaded(label.color, look.alpha, look.dim);
  if (color.a <= 0.001f) return;
  const bool legacy = label.font == LegacyDevanagari::kFontName;
  // Parsing is only worth it when a tag can be there at all.
  if (label.richText && label.text.find('<') != std::string::npos) {
    // A copy with the shaded colour, so runs without a colour of their own can take label.color as
    // it stands.
    Label shaded = label;
    shaded.color = color;
    DrawRuns(e, shaded, look, legacy);
    return;
  }
  DrawText(e, Shown(label.text, legacy), label.fontSize, false, color,
           static_cast<int>(label.alignment), false);
}

// Draws a label whose runs differ in colour, size or weight, each as its own texture.
void ViewRenderer::DrawRuns(ViewElement& e, const Label& label, const Look& look, bool legacyHindi) {
  std::vector<TextRun> runs = ParseRichText(label.text);
  // The tags are parsed first and only the words between them converted, so the converter does not
  // see markup.
  for (TextRun& run : runs) run.text = Shown(run.text, legacyHindi);
  if (runs.empty()) return;
  auto runColor = [&](const TextRun& run) {
    return run.color ? Shaded(*run.color, look.alpha * label.color.a, look.dim) : label.color;
  };
  // A size tag is a share of the label's own size, in per cent.
  auto runSize = [&](const TextRun& run) {
    // A size of 50 on a label of 30 gives 15; the result is at least 1.
    return run.size > 0 ? std::max(1, label.fontSize * run.size / 100) : label.fontSize;
  };
  // A single run needs no laying side by side, and DrawText can wrap it.
  if (runs.size() == 1) {
    DrawText(e, runs[0].text, runSize(runs[0]), runs[0].bold, runColor(runs[0]),
             static_cast<int>(label.alignment), false);
    return;
  }
  const float k = PixelsPerUnit(e);
  // From here on everything is in pixels, as the textures' sizes are.
  const Vec2 size = e.Size() * k;
  const std::vector<RunLine> lines = LayRuns(runs, k, runColor, runSize);
  // A line wider than the label loses its looks rather than its words.
  float total = 0.f;
  for (const RunLine& line : lines) {
    if (line.width > size.x) {
      DrawText(e, Shown(StripRichText(label.text), legacyHindi), label.fontSize, false,
               label.color, static_cast<int>(label.alignment), false);
      return;
    }
    total += line.height;
  }
  const int align = static_cast<int>(label.alignment);
  // Content taller than the rect makes this negative when centred or set low, so it overflows at
  // the top.
  float top = Row(align) == 0 ? 0.f : Row(align) == 1 ? (size.y - total) / 2 : size.y - total;
  for (const RunLine& line : lines) {
    float x = Column(align) == 0   ? 0.f
              : Column(align) == 1 ? (size.x - line.width) / 2
                                   : size.x - line.width;
    for (const TextCache::Text* t : line.parts) {
      // Each run sits on the line's baseline, approximately: lower edges line up.
      const float y = top + line.height - t->height;
      // Back from pixels with y down to fractions with y up: a 60 x 20 piece at (20, 10) in a 200
      // x 40 rect covers (0.1, 0.25) to (0.4, 0.75).
      const Vec2 f0{x / size.x, 1.f - (y + t->height) / size.y};
      const Vec2 f1{(x + t->width) / size.x, 1.f - y / size.y};
      DrawPart(e, t->texture, f0, f1, {0.f, 0.f}, {1.f, 1.f}, Color::White(), false);
      x += t->width;
    }
    top += line.height;
  }
}

// Runs cut at their line breaks into lines of pieces side by side; an empty line is as tall as
// a line of the run it lies in.
std::vector<ViewRenderer::RunLine> ViewRenderer::LayRuns(
    const std::vector<TextRun>& runs, float k, const std::function<Color(const TextRun&)>& color,
    const std::function<int(const TextRun&)>& fontSize) {
  // Starts with one line, so lines.back() is valid for the first piece.
  std::vector<RunLine> lines(1);
  for (const TextRun& run : runs) {
    const int pixels = static_cast<int>(std::lround(fontSize(run) * k));
    for (std::size_t start = 0;;) {
      // For "ab\ncd" the piece "ab" ends the current line and "cd" starts a new one, which the
      // next run continues.
      const std::size_t end = run.text.find('\n', start);
      const std::string piece = run.text.substr(start, end == std::string::npos ? end : end - start);
      RunLine& line = lines.back();
      if (const TextCache::Text* t = piece.empty() ? nullptr
                                     : texts_.Get(piece, pixels, run.bold, 0,
                                                  TextCache::LineAlign::Left, color(run))) {
        // The pointers stay good until the text cache's EndFrame, after the lines have been drawn.
        line.parts.push_back(t);
        line.width += static_cast<float>(t->width);
        line.height = std::max(line.height, static_cast<float>(t->height));
      } else if (end != std::string::npos && line.parts.empty()) {
        line.height = std::max(line.height,
                               static_cast<float>(texts_.Measure(" ", pixels, run.bold).second));
      }
      // No further break: the line stays open for the next run.
      if (end == std::string::npos) break;
      lines.emplace_back();
      start = end + 1;
    }
  }
  return lines;
}

// Places one text in the element's rect. With clipTail it is not wrapped for width but shows its
// end, as a field being typed in needs.
void ViewRenderer::DrawText(ViewElement& e, const std::string& text, int fontSize, bool bold,
                            Color color, int alignment, bool clipTail, float margin) {
  const float k = PixelsPerUnit(e);
  const Vec2 full = e.Size() * k;
  const float inset = std::clamp(margin * k, 0.f, full.x / 2 - 1.f);
  // The room left between the margins; alignment and wrapping are worked out inside it.
  const Vec2 size{full.x - 2 * inset, full.y};
  const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * k)));
  const TextCache::LineAlign lineAlign = LineAlignOf(alignment);
  // One line when it fits (the cached texture tells, with no measuring every frame), else
  // wrapped at the rect's width.
  const bool manyLines = text.find('\n') != std::string::npos;
  const TextCache::Text* t =
      manyLines && !clipTail ? nullptr : texts_.Get(text, pixelSize, bold, 0, lineAlign, color);
  // At least 1, because a wrap width of 0 would mean no wrapping.
  if (!clipTail && (manyLines || (t && t->width > size.x)))
    t = texts_.Get(text, pixelSize, bold, std::max(1, static_cast<int>(size.x)), lineAlign, color);
  if (!t) return;
  float w = static_cast<float>(t->width);
  const float h = static_cast<float>(t->height);
  float uStart = 0.f;
  if (clipTail && w > size.x) {
    // A text 300 wide in a space of 200 starts at a third of its texture, so its last 200 pixels
    // show.
    uStart = 1.f - size.x / w;
    w = size.x;
  }
  const int column = Column(alignment);
  const int row = Row(alignment);
  const float x = column == 0 ? 0.f : column == 1 ? (size.x - w) / 2 : size.x - w;
  const float y = row == 0 ? 0.f : row == 1 ? (size.y - h) / 2 : size.y - h;
  // Whole pixels keep the letters crisp on the plain-copy path.
  const float px = std::round(x);
  const float py = std::round(y);
  // The margin is added back, as fractions count from the edge of the full rect.
  const Vec2 f0{(inset + px) / full.x, 1.f - (py + h) / full.y};
  const Vec2 f1{(inset + px + w) / full.x, 1.f - py / full.y};
  DrawPart(e, t->texture, f0, f1, {uStart, 0.f}, {1.f, 1.f}, Color::White(), false);
}

// ---------------------------------------------------------------- controls

bool ViewRenderer::HasPictures(ViewElement& e) const {
  // Searches the whole subtree for an Image; the element's own is not counted.
  for (const auto& child : e.Children())
    if (child->GetComponent<Image>() || HasPictures(*child)) return true;
  return false;
}

void ViewRenderer::DrawInputField(ViewElement& e, const Look& look) {
  const InputField* field = e.GetComponent<InputField>();
  // Focus is held by the field component, whereas a press is compared with the element.
  const bool focused = input_ && input_->Focused() == field;
  const bool empty = field->Text().empty();
  // The letters follow the field's height: 40 units give a size of 18, and 8 is the least.
  const int fontSize = std::max(8, static_cast<int>(e.Size().y * 0.45f));
  const Color ink = Shaded(empty ? Color{0.45f, 0.45f, 0.5f} : Color{0.08f, 0.08f, 0.1f},
                           look.alpha, look.dim);
  const bool caret = focused && CaretShown();
  // The caret is simply a bar at the end of the string, so it is aligned and clipped with the
  // text.
  const std::string shown = empty ? (caret ? std::string("|") : field->placeholder)
                                  : field->Text() + (caret ? "|" : "");
  if (shown.empty()) return;
  // Clear of the field's rounded ends, so the first letter shows whole.
  const float margin = std::min(e.Size().y * 0.3f, e.Size().x * 0.1f);
  DrawText(e, shown, fontSize, false, ink, static_cast<int>(TextAlign::MiddleLeft), true, margin);
}

void ViewRenderer::DrawToggleMark(ViewElement& e, const Look& look) {
  if (HasPictures(e)) return;  // the scene drew its own check
  const Toggle* toggle = e.GetComponent<Toggle>();
  const Vec2 size = e.Size();
  // Seven tenths of the shorter side, as a square. In a 100 x 40 toggle it is 28 units, from
  // (0.05, 0.15) to (0.33, 0.85).
  const float side = std::min(size.x, size.y) * 0.7f;
  const Vec2 from{0.05f, 0.5f - side / size.y / 2};
  const Vec2 to{0.05f + side / size.x, 0.5f + side / size.y / 2};
  const int px = static_cast<int>(side * PixelsPerUnit(e));
  Part(e, "ui:input", px, px, from, to, Shaded(Color::White(), look.alpha, look.dim));
  // Same place and size as the box, drawn after it so the check lies on top.
  if (toggle->IsOn())
    Part(e, "ui:check", px, px, from, to, Shaded(Color::FromBytes(30, 140, 60), look.alpha, look.dim));
}

// Draws a named sprite over a part of the rect. The tint goes into the sprite, so the texture is
// drawn in white; if there is no sprite, a plain rect takes the tint itself.
void ViewRenderer::Part(ViewElement& e, std::string_view sprite, int width, int height, Vec2 from,
                        Vec2 to, Color tint, Vec2 uvTo) {
  const SpriteAtlas::Sprite* s = sprites_.Get(sprite, width, height, tint);
  if (s)
    DrawPart(e, s->texture, from, to, {0.f, 0.f}, uvTo, Color::White(), s->opaque);
  else
    DrawPart(e, nullptr, from, to, {0.f, 0.f}, uvTo, tint, false);
}

void ViewRenderer::DrawSliderParts(ViewElement& e, const Look& look) {
  // An image on the slider itself also counts here, unlike for the toggle mark.
  if (HasPictures(e) || e.GetComponent<Image>()) return;  // the scene drew its own
  const Slider* slider = e.GetComponent<Slider>();
  const float k = PixelsPerUnit(e);
  const Vec2 size = e.Size();
  const float t = slider->NormalizedValue();
  const int w = static_cast<int>(size.x * k);
  // Two fifths of the height, matching the band from 0.3 to 0.7 below, so the bar is not
  // stretched.
  const int h = std::max(2, static_cast<int>(size.y * k * 0.4f));
  const Vec2 from{0.f, 0.3f};
  const Vec2 to{1.f, 0.7f};
  Part(e, "ui:bar", w, h, from, to, Shaded({0.3f, 0.3f, 0.35f}, look.alpha, look.dim));
  // The filled part asks for the full-length bar and cuts rect and texture at t, so its rounded
  // left end keeps its shape at each value.
  if (t > 0.f)
    Part(e, "ui:bar", w, h, from, {t, to.y}, Shaded(Color::FromBytes(245, 195, 70), look.alpha, look.dim),
         {t, 1.f});
  const float knob = size.y;
  const int kp = static_cast<int>(knob * k);
  // Half the knob's width as a share of the slider's: 0.05 for 200 x 20, so at t 0.5 it spans 0.45
  // to 0.55. At either end half of it reaches past the rect.
  const float half = knob / size.x / 2;
  Part(e, "ui:dot", kp, kp, {t - half, 0.f}, {t + half, 1.f}, Shaded(Color::White(), look.alpha, look.dim));
}

}  // namespace kp
