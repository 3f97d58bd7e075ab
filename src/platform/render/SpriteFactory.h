#pragma once
// The build's named sprites, all painted in code: card faces ("card:heart-ace") and the card
// back, the slots reels ("reel:heart", thirteen faces in a strip), the table (backdrop, rail, felt), badges, buttons and panels, effects, gifts, emojis,
// chips, the avatar placeholder and the signal picture ("signal:1" to "signal:4", bars lit).
// A sprite is painted at the size it is drawn, so its edges and texts stay sharp; most are
// white or grey so that the image's colour tints them, the way the scenes pick their colours.
// Pure painting: caching is the SpriteAtlas's business.
//
// Owned by the SpriteAtlas; borrows the window's TextCache for the letters on cards and badges.

#include <string>
#include <string_view>

#include "platform/core/Color.h"

namespace kp {

class PixelCanvas;
class TextCache;

class SpriteFactory {
 public:
  explicit SpriteFactory(TextCache& texts) : texts_(texts) {}

  // Paints the named sprite over the whole canvas; false (canvas untouched) for a name the
  // build does not know.
  bool Paint(std::string_view name, PixelCanvas& canvas);

  // Letters onto a canvas, centred on (cx, cy); shrunk until they fit maxWidth when it is > 0.
  void PaintText(PixelCanvas& canvas, const std::string& text, float cx, float cy,
                 float pixelSize, bool bold, Color color, float maxWidth = 0.f,
                 bool upsideDown = false);

 private:
  bool PaintCard(std::string_view face, PixelCanvas& canvas);
  bool PaintReel(std::string_view suit, PixelCanvas& canvas);
  bool PaintBadge(std::string_view kind, PixelCanvas& canvas);
  void PaintPill(PixelCanvas& canvas, Color fill, const std::string& text, Color ink);

  TextCache& texts_;
};

}  // namespace kp
