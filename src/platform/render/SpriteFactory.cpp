/*
 * Draws sprites by code instead of loading images: Paint takes a name such as "card:heart-ace" or
 * "ui:check" and fills a caller's canvas, returning false when it knows no such picture. The names
 * lead either to a prefix handler, which parses the rest of the name, or to a fixed table of
 * painters. Nearly all the shapes are distance functions, negative inside and positive outside,
 * passed to Fill with a flat colour or a colour per pixel. Painters work back to front, so the
 * order of the Fill calls decides what covers what. Lettering is the exception: it comes from the
 * text cache as a surface, whose alpha is blended in as a mask.
 */
#include "platform/render/SpriteFactory.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/render/PixelCanvas.h"
#include "platform/render/TextCache.h"

namespace kp {

namespace {

constexpr float kPi = 3.14159265f;

constexpr Color kRed = Color::FromBytes(200, 30, 40);
constexpr Color kInk = Color::FromBytes(25, 25, 30);
constexpr Color kGold = Color::FromBytes(245, 195, 70);
constexpr Color kCream = Color::FromBytes(255, 252, 245);

// One value for red, green and blue. Many pictures are left in greys near white, so a tint
// multiplied over them keeps their shading.
Color Grey(float v, float a = 1.f) { return {v, v, v, a}; }

float W(const PixelCanvas& c) { return static_cast<float>(c.Width()); }
float H(const PixelCanvas& c) { return static_cast<float>(c.Height()); }
float Small(const PixelCanvas& c) { return std::min(W(c), H(c)); }

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps its length to what is there, so a string shorter than the prefix compares
  // unequal rather than reading past its end.
  return s.substr(0, prefix.size()) == prefix;
}

// A rounded rect of the whole canvas, inset by `inset` pixels.
PixelCanvas::Distance Box(const PixelCanvas& c, float inset, float radius) {
  // The centre and half sizes are worked out here and captured by value, so the returned function
  // holds no reference to the canvas. Callers that nest boxes reduce the radius along with the
  // inset, which keeps the corner arcs concentric and the rim equally wide all round.
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float hw = cx - inset;
  const float hh = cy - inset;
  return [=](float x, float y) { return RoundedRectDistance(x, y, cx, cy, hw, hh, radius); };
}

PixelCanvas::Distance Oval(const PixelCanvas& c, float inset) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  return [=](float x, float y) { return EllipseDistance(x, y, cx, cy, cx - inset, cy - inset); };
}

// Turns a filled shape into an outline centred on its edge, twice `halfWidth` thick. With a half
// width of 1.2, a point 1 pixel outside the edge gives 1 - 1.2 = -0.2 and is painted, while one 2
// pixels inside gives 2 - 1.2 = 0.8 and is not.
PixelCanvas::Distance Ring(PixelCanvas::Distance shape, float halfWidth) {
  return [=](float x, float y) { return std::fabs(shape(x, y)) - halfWidth; };
}

// The soft light around a shape: full at its edge, gone `reach` pixels out, faint inside.
void PaintGlow(PixelCanvas& c, const PixelCanvas::Distance& shape, float reach, Color color) {
  // A constant negative distance puts the whole canvas inside the shape, so the colour function
  // alone decides how much each pixel gets.
  c.Fill([](float, float) { return -1.f; },
         [&](float x, float y) {
           const float d = shape(x, y);
           // Both branches give 1 at d = 0, so no seam shows at the edge. Inward the light falls
           // towards 0.25; outward it drops as a Gaussian, to about 0.06 at d = reach.
           const float a = d < 0.f ? 0.25f + 0.75f * std::exp(d / (reach * 0.5f))
                                   : std::exp(-(d * d) / (reach * reach * 0.35f));
           return color.WithAlpha(color.a * std::clamp(a, 0.f, 1.f));
         });
}

// ---------------------------------------------------------------- table

void PaintBackdrop(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  c.Fill([](float, float) { return -1.f; },
         [=](float x, float y) {
           const float nx = (x - cx) / cx;
           const float ny = (y - cy) / cy;
           // The squared sum is 0 at the centre, 1 at the middle of a side and 2 in a corner.
           // Halved, it darkens the grey from 1 to 0.825 at the sides and 0.65 in the corners.
           return Grey(1.f - 0.35f * std::min(1.f, (nx * nx + ny * ny) / 2.f));
         });
}

// The rim around the felt: a band of wood, hollow where the felt lies over it (so nothing is
// drawn twice there).
void PaintRail(PixelCanvas& c) {
  const float h = H(c);
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  // The band is measured on the shorter side and is 1.4 times as wide at the left and right as at
  // the top and bottom. A 400 by 200 canvas gets 30 pixels above and below and 42 at each side.
  const float band = Small(c) * 0.15f;
  c.Fill([=](float x, float y) {
    // The maximum of one distance and the negation of another subtracts the second shape: a pixel
    // must lie inside the outer ellipse and outside the inner one.
    return std::max(EllipseDistance(x, y, cx, cy, cx, cy),
                    -EllipseDistance(x, y, cx, cy, cx - band * 1.4f, cy - band));
  }, [=](float, float y) { return Grey(1.f - 0.3f * y / h); });
  // The highlight sits 3.5% of the shorter side in from the edge, well within the 15% band, so it
  // falls on the wood and not in the hollow.
  c.Fill(Ring(Oval(c, Small(c) * 0.035f), 1.2f), Grey(1.f, 0.5f));
}

void PaintFelt(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  c.Fill(Oval(c, 0.f), [=](float x, float y) {
    const float nx = (x - cx) / cx;
    const float ny = (y - cy) / cy;
    // Here the sum is not halved as it is in the backdrop, because the oval ends where it reaches
    // 1. The felt therefore runs from full brightness at the centre to 0.84 at its edge.
    return Grey(1.f - 0.16f * std::min(1.f, nx * nx + ny * ny));
  });
  c.Fill(Ring(Oval(c, Small(c) * 0.09f), 1.f), Grey(0.7f, 0.6f));
}

// ---------------------------------------------------------------- controls

void PaintButton(PixelCanvas& c) {
  const float h = H(c);
  const float r = h * 0.3f;
  // The darker box goes down first over the full area; the next one, inset by 1.5 pixels, covers
  // all but a thin rim of it.
  c.Fill(Box(c, 0.f, r), Grey(0.55f));
  c.Fill(Box(c, 1.5f, r - 1.5f), [=](float, float y) { return Grey(1.f - 0.22f * y / h); });
  c.Fill([&](float x, float y) {
    // The maximum intersects the two shapes, so the shine keeps the button's rounded top corners
    // and is cut off straight at 45% of the height.
    return std::max(Box(c, 3.f, r - 3.f)(x, y), y - h * 0.45f);
  }, Grey(1.f, 0.35f));
}

// A plain white rounded shape: a popup's or a bar's colour is its tint, as it stands.
void PaintPanel(PixelCanvas& c) {
  // The radius is capped at 12 pixels and shrinks on canvases lower than 48: a bar 20 pixels high
  // gets 5.
  c.Fill(Box(c, 0.f, std::min(12.f, H(c) / 4)), Color::White());
}

// The seat strip, dark of its own: the seat tints it white while playing and grey when packed,
// and a light rim keeps it apart from the backdrop either way.
void PaintSeat(PixelCanvas& c) {
  const float h = H(c);
  const float r = std::min(12.f, h / 4);
  c.Fill(Box(c, 0.f, r), Color::FromBytes(120, 128, 150));
  c.Fill(Box(c, 1.5f, r - 1.5f), [=](float, float y) {
    return Lerp(Color::FromBytes(52, 58, 78), Color::FromBytes(28, 31, 44), y / h);
  });
}

void PaintCheck(PixelCanvas& c) {
  const float w = W(c);
  const float h = H(c);
  const float t = Small(c) * 0.09f;
  c.Fill([=](float x, float y) {
    // The minimum joins the two strokes into one shape. Both use the point (0.42w, 0.76h), so they
    // meet without a gap, and a single fill avoids blending that joint twice.
    return std::min(SegmentDistance(x, y, w * 0.18f, h * 0.52f, w * 0.42f, h * 0.76f, t),
                    SegmentDistance(x, y, w * 0.42f, h * 0.76f, w * 0.84f, h * 0.22f, t));
  }, Color::White());
}

// A speech bubble: a rounded box with a tail at the bottom centre.
void PaintBubble(PixelCanvas& c) {
  const float w = W(c);
  const float h = H(c);
  const float body = h * 0.82f;
  const float tail = h - body;
  c.Fill([=](float x, float y) {
    // The box takes the upper 82% of the height and leaves the rest to the tail, so the bubble's
    // centre is not the centre of the canvas.
    const float box = RoundedRectDistance(x, y, w / 2, body / 2, w / 2, body / 2, body * 0.35f);
    // A wedge with its point at the bottom edge, growing by 0.8 pixels to each side per pixel
    // upwards. On a canvas 100 high it is 14.4 + 0.5 = 14.9 pixels wide on each side of the centre
    // where it meets the box at y = 82.
    const float tip = std::max(y - h, std::fabs(x - w / 2) - (h - y) * 0.8f - 0.5f);
    // The wedge has no upper end of its own and would go on widening through the box and out at
    // its rounded corners. The large distance switches it off above y = 73 in the same example,
    // which still leaves 9 pixels of overlap to hide the joint.
    return std::min(box, y < body - tail * 0.5f ? 1e3f : tip);
  }, Color::White());
}

void PaintSpinner(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float r = Small(c) * 0.32f;
  const float t = Small(c) * 0.06f;
  c.Fill([=](float x, float y) { return std::fabs(CircleDistance(x, y, cx, cy, r)) - t; },
         [=](float x, float y) {
           // Maps the angle from -pi..pi to an opacity of 0..1. As y grows downwards this runs
           // clockwise from the left: 0.25 at the top, 0.5 at the right, 0.75 at the bottom, then
           // a sharp step from 1 back to 0, which makes the turning visible.
           const float a = std::atan2(y - cy, x - cx) / (2 * kPi) + 0.5f;
           return Grey(1.f, a);
         });
}

void PaintInvite(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float r = Small(c) * 0.42f;
  const float t = Small(c) * 0.03f;
  c.Fill([=](float x, float y) { return std::fabs(CircleDistance(x, y, cx, cy, r)) - t; },
         Color::White());
  const float arm = r * 0.45f;
  c.Fill([=](float x, float y) {
    // The plus is the union of two strokes filled at once, so its centre is painted a single time.
    // The arms reach 45% of the ring's radius and stay clear of it.
    return std::min(SegmentDistance(x, y, cx - arm, cy, cx + arm, cy, t * 1.5f),
                    SegmentDistance(x, y, cx, cy - arm, cx, cy + arm, t * 1.5f));
  }, Color::White());
}

void PaintGiftBox(PixelCanvas& c, Color box, Color ribbon) {
  const float w = W(c);
  const float h = H(c);
  // The body spans 0.3h to 0.9h, and the wider lid drawn next spans 0.25h to 0.41h, hiding the
  // body's top edge. The ribbon follows from 0.25h to 0.91h so that it crosses both, and the two
  // loops of the bow come last.
  c.Fill([=](float x, float y) {
    return RoundedRectDistance(x, y, w / 2, h * 0.6f, w * 0.38f, h * 0.3f, 2.f);
  }, box);
  c.Fill([=](float x, float y) {
    return RoundedRectDistance(x, y, w / 2, h * 0.33f, w * 0.44f, h * 0.08f, 2.f);
  }, box);
  c.Fill([=](float x, float y) {
    return RoundedRectDistance(x, y, w / 2, h * 0.58f, w * 0.07f, h * 0.33f, 0.f);
  }, ribbon);
  c.Fill([=](float x, float y) {
    return std::min(CircleDistance(x, y, w * 0.38f, h * 0.18f, w * 0.1f),
                    CircleDistance(x, y, w * 0.62f, h * 0.18f, w * 0.1f));
  }, ribbon);
}

// ---------------------------------------------------------------- effects

void PaintStar4(PixelCanvas& c, float cx, float cy, float r, Color color) {
  c.Fill([=](float x, float y) { return StarDistance(x, y, cx, cy, r, r * 0.28f, 4); }, color);
}

void PaintSparkles(PixelCanvas& c) {
  // Each entry is x and y as fractions of the canvas, then a size that becomes a radius of twice
  // that fraction of the shorter side: 0.1 on a 100 pixel canvas gives 20. The list is fixed, so
  // the picture is the same every time.
  static constexpr std::array<std::array<float, 3>, 9> kStars = {{
      {0.12f, 0.2f, 0.1f}, {0.3f, 0.85f, 0.08f}, {0.5f, 0.1f, 0.07f}, {0.72f, 0.8f, 0.1f},
      {0.9f, 0.25f, 0.09f}, {0.2f, 0.55f, 0.06f}, {0.82f, 0.55f, 0.06f}, {0.6f, 0.45f, 0.05f},
      {0.4f, 0.4f, 0.04f}}};
  // The size also picks the colour: the four stars above 0.075 are gold and the five smaller ones
  // white.
  for (const auto& s : kStars)
    PaintStar4(c, s[0] * W(c), s[1] * H(c), s[2] * Small(c) * 2.f,
               s[2] > 0.075f ? kGold : Color::White());
}

void PaintBurst(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float r = Small(c) * 0.5f;
  c.Fill([=](float x, float y) { return StarDistance(x, y, cx, cy, r, r * 0.45f, 12); },
         [=](float x, float y) {
           // Distance as a share of the ray length. The burst is opaque up to d = 0.1 and fades in
           // a straight line to an opacity of 0.1 at the tips.
           const float d = std::hypot(x - cx, y - cy) / r;
           return Grey(1.f, std::clamp(1.1f - d, 0.f, 1.f));
         });
}

// ---------------------------------------------------------------- chips, gifts, faces

void PaintChip(PixelCanvas& c, float cx, float cy, float rx, float ry, Color color) {
  // The chip's side is a darker copy moved down by 35% of its vertical radius. It has to be drawn
  // before the face, which covers all of it but the lower crescent.
  c.Fill([=](float x, float y) { return EllipseDistance(x, y, cx, cy + ry * 0.35f, rx, ry); },
         Lerp(color, Color::Black(), 0.35f));
  c.Fill([=](float x, float y) { return EllipseDistance(x, y, cx, cy, rx, ry); }, color);
  c.Fill([=](float x, float y) {
    return std::fabs(EllipseDistance(x, y, cx, cy, rx * 0.72f, ry * 0.72f)) - ry * 0.08f;
  }, Color::White().WithAlpha(0.85f));
}

void PaintChipStack(PixelCanvas& c) {
  const float w = W(c);
  const float h = H(c);
  // Three chips lie side by side with their centres 1.05 radii apart, so the row reaches 2.05
  // radii from the middle. With 0.22w as the limit that is 0.451w, inside the canvas; the 0.6h
  // limit does the same for the height on wide canvases.
  const float rx = std::min(w * 0.22f, h * 0.6f);
  const float ry = rx * 0.45f;
  // The order gives the depth: the outer two first, then red overlapping them, then gold raised by
  // 0.7 of the vertical radius so that it seems to lie on the red one.
  PaintChip(c, w * 0.5f - rx * 1.05f, h * 0.62f, rx, ry, Color::FromBytes(40, 90, 200));
  PaintChip(c, w * 0.5f + rx * 1.05f, h * 0.62f, rx, ry, Color::FromBytes(30, 150, 70));
  PaintChip(c, w * 0.5f, h * 0.62f, rx, ry, kRed);
  PaintChip(c, w * 0.5f, h * 0.62f - ry * 0.7f, rx, ry, kGold);
}

void PaintAvatar(PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float r = Small(c) / 2;
  auto disc = [=](float x, float y) { return CircleDistance(x, y, cx, cy, r - 0.5f); };
  c.Fill(disc, Color::FromBytes(95, 105, 125));
  c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy - r * 0.2f, r * 0.34f); },
         Color::FromBytes(200, 205, 215));
  c.Fill([=](float x, float y) {
    // The shoulders' ellipse reaches 1.4r below the centre, past the disc. Intersecting it with
    // the disc cuts it to the round outline.
    return std::max(disc(x, y), EllipseDistance(x, y, cx, cy + r * 0.85f, r * 0.68f, r * 0.55f));
  }, Color::FromBytes(200, 205, 215));
}

void PaintEmoji(PixelCanvas& c, int n) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float r = Small(c) * 0.46f;
  // The gradient's position is 0 at the top of the face and 1 at its bottom, whatever the canvas
  // height.
  c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
         [=](float, float y) { return Lerp(Color::FromBytes(255, 220, 60),
                                           Color::FromBytes(245, 160, 30), (y - cy + r) / (2 * r)); });
  const float ex = r * 0.36f;
  const float ey = cy - r * 0.22f;
  const float er = r * 0.12f;
  // Folds an index of either sign into 0..11. The remainder of a negative number is negative in
  // C++, hence the added 12: -1 gives 11, and 13 gives 1.
  const int kind = ((n % 12) + 12) % 12;
  const bool wink = kind == 2 || kind == 9;
  const bool hearts = kind == 5;
  for (int side : {-1, 1}) {
    const float x0 = cx + side * ex;
    if (hearts) {
      // Kind 5 gets red five-pointed stars for eyes.
      c.Fill([=](float x, float y) { return StarDistance(x, y, x0, ey, er * 1.8f, er, 5); }, kRed);
    } else if (wink && side > 0) {
      // Only the eye on the right of the picture closes for a wink; the other falls through to the
      // plain ellipse.
      c.Fill([=](float x, float y) { return SegmentDistance(x, y, x0 - er, ey, x0 + er, ey, er * 0.35f); }, kInk);
    } else {
      c.Fill([=](float x, float y) { return EllipseDistance(x, y, x0, ey, er * 0.8f, er * 1.2f); }, kInk);
    }
  }
  const float my = cy + r * 0.35f;
  const float mw = r * 0.5f;
  const bool sad = kind == 3 || kind == 6 || kind == 7 || kind == 10;
  if (kind == 1 || kind == 8) {  // laughing: an open mouth
    c.Fill([=](float x, float y) {
      // The lower half of a disc: the second term cuts away what lies above the disc's centre,
      // leaving a flat upper lip.
      return std::max(CircleDistance(x, y, cx, my - mw * 0.3f, mw), my - mw * 0.3f - y);
    }, kInk);
  } else if (kind == 4 || kind == 11) {  // surprised
    c.Fill([=](float x, float y) { return EllipseDistance(x, y, cx, my, mw * 0.35f, mw * 0.45f); }, kInk);
  } else {
    // A smile (or a frown) as a band along a parabola; y grows downwards, so a smile's middle
    // lies lower than its ends.
    const float bend = sad ? mw * 0.45f : -mw * 0.45f;
    c.Fill([=](float x, float y) {
      const float t = std::clamp((x - cx) / mw, -1.f, 1.f);
      // With mw = 20 a smile has bend = -9, so the curve lies 4.5 pixels below `my` in the middle
      // (t = 0) and 4.5 above it at the ends (t = 1 or -1). A frown flips both signs.
      const float curve = my + bend * (t * t - 0.5f);
      // Beyond the ends t stays clamped, so the curve stays level, and dx adds the sideways
      // distance. Together they close the band with round ends instead of letting it run on across
      // the face.
      const float dx = std::max(0.f, std::fabs(x - cx) - mw);
      return std::hypot(dx, y - curve) - r * 0.06f;
    }, kInk);
  }
  if (kind == 6) {  // angry brows
    for (int side : {-1, 1})
      c.Fill([=](float x, float y) {
        // The inner end of each brow is the lower one (1.2er above the eye's centre, against 2.4er
        // outside), so both slope down towards the nose. Multiplying by `side` mirrors them.
        return SegmentDistance(x, y, cx + side * ex * 0.4f, ey - er * 1.2f, cx + side * ex * 1.4f,
                               ey - er * 2.4f, r * 0.05f);
      }, kInk);
  }
}

// Any kind not matched by name, an empty one included, is drawn as the trophy, so this painter has
// no failure to report.
void PaintGift(PixelCanvas& c, std::string_view kind) {
  const float w = W(c);
  const float h = H(c);
  const float s = Small(c);
  const float cx = w / 2;
  const float cy = h / 2;
  if (kind == "rose") {
    // The stem starts at the centre of the canvas, under the place of the flower, and is drawn
    // first so that the flower covers its upper end.
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx, cy, cx, h * 0.92f, s * 0.04f); },
           Color::FromBytes(40, 140, 50));
    c.Fill([=](float x, float y) { return EllipseDistance(x, y, cx + s * 0.12f, h * 0.7f, s * 0.12f, s * 0.06f); },
           Color::FromBytes(40, 140, 50));
    c.Fill([=](float x, float y) { return StarDistance(x, y, cx, cy - s * 0.12f, s * 0.3f, s * 0.22f, 5); }, kRed);
    c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy - s * 0.12f, s * 0.1f); },
           Color::FromBytes(150, 15, 30));
  } else if (kind == "cake") {
    c.Fill([=](float x, float y) { return RoundedRectDistance(x, y, cx, h * 0.68f, s * 0.38f, s * 0.18f, 3.f); },
           Color::FromBytes(240, 170, 200));
    c.Fill([=](float x, float y) { return RoundedRectDistance(x, y, cx, h * 0.52f, s * 0.38f, s * 0.04f, 2.f); },
           kCream);
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx, h * 0.25f, cx, h * 0.46f, s * 0.03f); },
           Color::FromBytes(120, 170, 255));
    c.Fill([=](float x, float y) { return EllipseDistance(x, y, cx, h * 0.18f, s * 0.04f, s * 0.07f); }, kGold);
  } else if (kind == "drink") {
    c.Fill([=](float x, float y) {
      // The half width of the glass shrinks in a straight line from 0.32s at the rim (y = 0.2h) to
      // 0 at the stem (y = 0.62h); halfway, at 0.41h, it is 0.16s. The clamp holds it in range
      // outside those heights, where the next line cuts the shape off.
      const float half = s * 0.32f * std::clamp((h * 0.62f - y) / (h * 0.42f), 0.f, 1.f);
      return std::max({std::fabs(x - cx) - half, h * 0.2f - y, y - h * 0.62f});
    }, Color::FromBytes(255, 120, 60));
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx, h * 0.62f, cx, h * 0.85f, s * 0.03f); },
           Grey(0.9f));
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx - s * 0.18f, h * 0.86f, cx + s * 0.18f, h * 0.86f, s * 0.03f); },
           Grey(0.9f));
  } else if (kind == "kiss") {
    c.Fill([=](float x, float y) {
      // The two lips overlap around the centre, and the dark line drawn afterwards runs through
      // that overlap to part them.
      return std::min(EllipseDistance(x, y, cx, cy - s * 0.06f, s * 0.36f, s * 0.12f),
                      EllipseDistance(x, y, cx, cy + s * 0.1f, s * 0.3f, s * 0.13f));
    }, kRed);
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx - s * 0.3f, cy + s * 0.02f, cx + s * 0.3f, cy + s * 0.02f, s * 0.015f); },
           Color::FromBytes(120, 10, 20));
  } else {  // trophy
    c.Fill([=](float x, float y) {
      // Keeps the disc's lower half plus a strip 0.02s high above its centre. On a square canvas
      // that strip runs under the rim drawn next, so cup and rim join without a gap.
      return std::max(CircleDistance(x, y, cx, h * 0.3f, s * 0.3f), h * 0.3f - y - s * 0.02f) ;
    }, kGold);
    c.Fill([=](float x, float y) { return RoundedRectDistance(x, y, cx, h * 0.22f, s * 0.3f, s * 0.08f, 1.f); }, kGold);
    c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx, h * 0.55f, cx, h * 0.75f, s * 0.05f); }, kGold);
    c.Fill([=](float x, float y) { return RoundedRectDistance(x, y, cx, h * 0.82f, s * 0.22f, s * 0.06f, 2.f); },
           Color::FromBytes(150, 100, 40));
  }
}

// ---------------------------------------------------------------- cards

std::string RankText(std::string_view rank) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kRanks = {{
      {"ace", "A"}, {"two", "2"}, {"three", "3"}, {"four", "4"}, {"five", "5"}, {"six", "6"},
      {"seven", "7"}, {"eight", "8"}, {"nine", "9"}, {"ten", "10"}, {"jack", "J"},
      {"queen", "Q"}, {"king", "K"}}};
  for (const auto& [name, text] : kRanks)
    if (name == rank) return std::string(text);
  // An empty result marks an unknown rank, which PaintCard turns into a failure. The match is
  // exact, so "Ace" or "1" is unknown too.
  return {};
}

// Maps a suit's name to its symbol. PaintCard and PaintReel both test for the empty result to
// reject a wrong name, so a new suit must be added here before either accepts it.
std::string SuitText(std::string_view suit) {
  if (suit == "heart") return "\u2665";
  if (suit == "spade") return "\u2660";
  if (suit == "club") return "\u2663";
  if (suit == "diamond") return "\u2666";
  return {};
}

void PaintCardBack(PixelCanvas& c) {
  // The same share of the width as the corner radius in PaintCard, so the front and back of a card
  // have one outline.
  const float r = W(c) * 0.09f;
  const float inset = std::max(2.f, W(c) * 0.07f);
  const float cell = std::max(4.f, W(c) * 0.16f);
  c.Fill(Box(c, 0.f, r), Grey(0.6f));
  c.Fill(Box(c, 1.f, r - 1.f), kCream);
  c.Fill(Box(c, inset, r * 0.6f), [=](float x, float y) {
    // A lattice of diamonds over deep red.
    const float u = std::fmod(x + y, cell) / cell - 0.5f;
    // Below the diagonal x - y is negative, and fmod would keep that sign and break the pattern.
    // Adding a whole number of cells makes it positive without moving the lattice: with a cell of
    // 16, -5 becomes 15995, whose remainder is 11, so v is 0.19.
    const float v = std::fmod(x - y + 1000.f * cell, cell) / cell - 0.5f;
    // u and v run from -0.5 to 0.5 across a cell. A line covers the outer 0.12 at both ends, so
    // neighbouring cells each supply half of it.
    const bool line = std::fabs(u) > 0.38f || std::fabs(v) > 0.38f;
    return line ? Color::FromBytes(190, 50, 60) : Color::FromBytes(130, 18, 30);
  });
  c.Fill(Ring(Box(c, inset + 2.f, r * 0.5f), 0.6f), kGold.WithAlpha(0.9f));
}

// ---------------------------------------------------------------- connectivity

// The signal picture: four bars rising left to right, the first `lit` of them in the colour of
// the level (green when strong, amber, red when weak), the rest faint.
void PaintSignal(PixelCanvas& c, int lit) {
  const float w = W(c);
  const float h = H(c);
  const float pitch = w / 4;
  const float half = pitch * 0.34f;
  const Color colour = lit >= 3 ? Color::FromBytes(80, 205, 110)
                       : lit == 2 ? Color::FromBytes(245, 190, 60)
                                  : Color::FromBytes(230, 70, 60);
  for (int bar = 0; bar < 4; ++bar) {
    // The tops lie at 0.7h, 0.48h, 0.26h and 0.04h. All the bars end at the bottom edge, which is
    // why the centre is halfway between the top and h.
    const float top = h * (0.7f - 0.22f * static_cast<float>(bar));
    const float cx = pitch * (static_cast<float>(bar) + 0.5f);
    const float cy = (top + h) / 2;
    c.Fill([=](float x, float y) {
      return RoundedRectDistance(x, y, cx, cy, half, (h - top) / 2 - 0.5f, half * 0.4f);
    }, bar < lit ? colour : Grey(0.75f, 0.35f));
  }
}

// ---------------------------------------------------------------- badges

struct PillLook {
  std::string_view kind;
  Color fill;
  const char* text;
};

// PaintBadge searches these by exact kind. The size must be kept in step with the rows: too many
// do not compile, while too few leave blank entries at the end.
constexpr std::array<PillLook, 7> kPills = {{
    {"pack", Color::FromBytes(90, 90, 100, 235), "PACKED"},
    {"accept", Color::FromBytes(40, 160, 70), "ACCEPTED"},
    {"decline", Color::FromBytes(190, 40, 40), "DECLINED"},
    {"show", Color::FromBytes(120, 60, 190), "SHOW"},
    {"sideshow", Color::FromBytes(30, 120, 190), "SIDE SHOW"},
    {"force", Color::FromBytes(230, 100, 30), "FORCE S.SHOW"},
    {"winner", Color::FromBytes(245, 195, 70), "WINNER"},
}};

// An arrow down into a tray: the download button.
void PaintDownload(PixelCanvas& c) {
  const float cx = W(c) / 2, s = Small(c), top = H(c) * 0.46f, tip = H(c) * 0.74f, half = s * 0.24f;
  // The shaft runs one pixel into the arrowhead so that no seam shows between the two fills.
  c.Fill([=](float x, float y) { return SegmentDistance(x, y, cx, H(c) * 0.12f, cx, top + 1.f, s * 0.08f); },
         Color::White());
  // The head's half width falls from `half` at `top` to 0 at `tip`. Below the tip it turns
  // negative, which makes the distance positive, so the triangle needs no separate lower cut.
  c.Fill([=](float x, float y) { return std::max(top - y, std::fabs(x - cx) - half * (tip - y) / (tip - top)); },
         Color::White());
  c.Fill([=](float x, float y) { return SegmentDistance(x, y, W(c) * 0.16f, H(c) * 0.88f, W(c) * 0.84f, H(c) * 0.88f, s * 0.05f); },
         Color::White());
}

}  // namespace

// Draws the text centred on (cx, cy). A `maxWidth` of 0 or less turns fitting off. If the text
// cannot be rendered or converted, nothing is drawn and the caller is not told.
void SpriteFactory::PaintText(PixelCanvas& canvas, const std::string& text, float cx, float cy,
                              float pixelSize, bool bold, Color color, float maxWidth,
                              bool upsideDown) {
  int size = std::max(4, static_cast<int>(std::lround(pixelSize)));
  // Steps the size down one at a time until the text fits, but not below 6, so a very long text
  // can still be wider than the limit. A size that starts at 6 or less is left alone.
  if (maxWidth > 0.f)
    while (size > 6 && texts_.Measure(text, size, bold).first > maxWidth) size -= 1;
  SDL_Surface* raw = texts_.RenderSurface(text, size, bold);
  if (!raw) return;
  // The conversion fixes the pixel layout: in ARGB8888 the alpha is the top byte of each 32-bit
  // value, which the shift by 24 below relies on. The first surface is released before the result
  // is checked, so a failed conversion does not leak it.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!s) return;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    // The pitch is in bytes and can exceed four times the width, so rows are stepped on a byte
    // pointer and only then read as 32-bit pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      // Reversing both axes is a half turn, not a mirror image: in a 10 by 6 text, pixel (0, 0)
      // lands on (9, 5).
      const int tx = upsideDown ? s->w - 1 - x : x;
      const int ty = upsideDown ? s->h - 1 - y : y;
      mask[static_cast<std::size_t>(ty) * s->w + tx] = static_cast<std::uint8_t>(row[x] >> 24);
    }
  }
  const int x0 = static_cast<int>(std::lround(cx - s->w / 2.f));
  const int y0 = static_cast<int>(std::lround(cy - s->h / 2.f));
  // Only the alpha of the rendered text was kept, so its colour comes entirely from `color`. The
  // mask has no padding between rows, so its width is also its row length.
  canvas.BlendMask(mask.data(), s->w, s->h, s->w, x0, y0, color);
  SDL_FreeSurface(s);
}

void SpriteFactory::PaintPill(PixelCanvas& c, Color fill, const std::string& text, Color ink) {
  const float r = H(c) * 0.45f;
  // The rim is the fill mixed 35% towards black. The fill's own alpha is put back afterwards, so a
  // translucent pill such as "pack" has an equally translucent rim.
  c.Fill(Box(c, 0.f, r), Lerp(fill, Color::Black(), 0.35f).WithAlpha(fill.a));
  c.Fill(Box(c, 1.5f, r - 1.5f), fill);
  c.Fill([&](float x, float y) { return std::max(Box(c, 3.f, r - 3.f)(x, y), y - H(c) * 0.42f); },
         Color::White().WithAlpha(0.18f));
  // The text may reach a little into the rounded ends: on a 100 by 24 pill r is 10.8, which leaves
  // 100 - 17.28 = 82.72 pixels for a font size of 12.
  PaintText(c, text, W(c) / 2, H(c) / 2, H(c) * 0.5f, true, ink, W(c) - 2 * r * 0.8f);
}

bool SpriteFactory::PaintBadge(std::string_view kind, PixelCanvas& c) {
  const float cx = W(c) / 2;
  const float cy = H(c) / 2;
  const float s = Small(c);
  // Near-square canvases count as round. This changes only "force": at 60 by 60 it is a disc with
  // one letter, at 100 by 60 (100 is not below 96) a full pill.
  const bool round = W(c) < H(c) * 1.6f;
  if (kind == "dealer") {
    c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, s / 2 - 0.5f); }, kGold);
    c.Fill([=](float x, float y) { return std::fabs(CircleDistance(x, y, cx, cy, s * 0.4f)) - 0.7f; },
           Color::FromBytes(150, 100, 20));
    PaintText(c, "D", cx, cy, s * 0.6f, true, kInk);
    return true;
  }
  if (kind == "seen") {
    c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, s / 2 - 0.5f); },
           Color::FromBytes(40, 120, 210));
    // The overlap of two discs makes the eye's almond shape. Their centres are 0.3s off the middle
    // and their radii 0.42s, so the opening is 0.12s high each way, exactly the radius of the
    // pupil drawn next.
    c.Fill([=](float x, float y) {
      return std::max(CircleDistance(x, y, cx, cy + s * 0.3f, s * 0.42f),
                      CircleDistance(x, y, cx, cy - s * 0.3f, s * 0.42f));
    }, Color::White());
    c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, s * 0.12f); }, kInk);
    return true;
  }
  if (kind == "joker") {
    c.Fill([=](float x, float y) { return StarDistance(x, y, cx, cy, s * 0.5f, s * 0.22f, 5); }, kGold);
    PaintText(c, "J", cx, cy + s * 0.03f, s * 0.4f, true, kInk);
    return true;
  }
  if (kind == "glow") {
    // The box is inset by 0.16s and the light reaches 0.14s, so it has almost faded at the canvas
    // edge and shows no hard border.
    PaintGlow(c, Box(c, s * 0.16f, s * 0.12f), s * 0.14f, Color::White());
    return true;
  }
  if (kind == "win") {
    PaintGlow(c, Box(c, s * 0.12f, s * 0.12f), s * 0.18f, Color::White());
    PaintSparkles(c);
    return true;
  }
  // Must stay ahead of the table search, because "force" is also in kPills and would otherwise be
  // a pill at any proportion.
  if (kind == "force" && round) {
    c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, s / 2 - 0.5f); },
           Color::FromBytes(230, 100, 30));
    PaintText(c, "F", cx, cy, s * 0.6f, true, Color::White());
    return true;
  }
  for (const PillLook& pill : kPills)
    if (pill.kind == kind) {
      PaintPill(c, pill.fill, pill.text, kind == "winner" ? kInk : Color::White());
      return true;
    }
  return false;
}

// Every check comes before the first Fill, so a false result leaves the canvas as it was.
bool SpriteFactory::PaintCard(std::string_view face, PixelCanvas& c) {
  if (face == "back") {
    PaintCardBack(c);
    return true;
  }
  // "<suit>-<rank>", with ":4" for the four-colour deck (clubs green, diamonds blue).
  const bool fourColour = face.size() > 2 && face.substr(face.size() - 2) == ":4";
  // The suffix has to go before the name is split, or "club-ace:4" would give the rank "ace:4",
  // which RankText does not know. "back" was matched earlier and takes no suffix.
  if (fourColour) face.remove_suffix(2);
  const std::size_t dash = face.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view suitName = face.substr(0, dash);
  const std::string suit = SuitText(suitName);
  const std::string rank = RankText(face.substr(dash + 1));
  if (suit.empty() || rank.empty()) return false;
  const bool red = suitName == "heart" || suitName == "diamond";
  Color ink = red ? kRed : kInk;
  if (fourColour && suitName == "club") ink = Color::FromBytes(20, 130, 55);
  if (fourColour && suitName == "diamond") ink = Color::FromBytes(30, 85, 200);
  const float w = W(c);
  const float h = H(c);
  const float r = w * 0.09f;
  c.Fill(Box(c, 0.f, r), Grey(0.55f));
  c.Fill(Box(c, 1.f, r - 1.f), [=](float, float y) { return Lerp(Color::White(), kCream, y / h); });
  const float corner = h * 0.26f;
  // The width limit matters for the rank because "10" is twice as long as the others; it is shrunk
  // to stay within its corner.
  PaintText(c, rank, w * 0.2f, h * 0.14f, corner, true, ink, w * 0.36f);
  PaintText(c, suit, w * 0.2f, h * 0.36f, corner * 0.75f, false, ink);
  // The lower corner repeats the upper one turned about the card's centre: 0.2 becomes 0.8, 0.14
  // becomes 0.86 and 0.36 becomes 0.64, with the glyphs upside down. A change to one corner needs
  // the same change here.
  PaintText(c, rank, w * 0.8f, h * 0.86f, corner, true, ink, w * 0.36f, true);
  PaintText(c, suit, w * 0.8f, h * 0.64f, corner * 0.75f, false, ink, 0.f, true);
  PaintText(c, suit, w * 0.57f, h * 0.52f, h * 0.52f, false, ink);
  return true;
}

// Thirteen faces of one suit stacked from the ace at the top to the king at the bottom (or
// thirteen card backs for "reel:back"): a texture offset whose fractional part is that of
// 0.923 x k, with one face showing, shows rank k.
bool SpriteFactory::PaintReel(std::string_view suit, PixelCanvas& c) {
  static constexpr std::array<std::string_view, 13> kFaces = {
      "ace", "two", "three", "four", "five", "six", "seven",
      "eight", "nine", "ten", "jack", "queen", "king"};
  if (suit != "back" && SuitText(suit).empty()) return false;
  c.Fill(Box(c, 0.f, 0.f), Color::FromBytes(10, 10, 16));
  // Whole pixels per face; the remainder stays as dark rows at the bottom. At a height of 1000 a
  // cell is 76 and 12 rows are left over, so only a height divisible by 13 makes each cell exactly
  // a thirteenth of the texture.
  const int cell = c.Height() / 13;
  const int margin = std::max(1, cell / 24);
  // Too small for any face between the margins. The name was still valid, so the dark strip counts
  // as success, and no canvas of zero or negative size is created.
  if (cell <= 2 * margin || c.Width() <= 2 * margin) return true;
  PixelCanvas face(c.Width() - 2 * margin, cell - 2 * margin);
  for (std::size_t k = 0; k < kFaces.size(); ++k) {
    // A new canvas for each face, so that nothing of the previous card is left in the corners its
    // rounded outline does not cover.
    face = PixelCanvas(face.Width(), face.Height());
    // The result can be ignored because the suit was checked above and the ranks come from kFaces.
    // The joined string is a temporary that lives until the call ends, long enough for the view
    // PaintCard takes.
    PaintCard(suit == "back" ? "back" : std::string(suit) + "-" + std::string(kFaces[k]), face);
    const int top = static_cast<int>(k) * cell + margin;
    for (int y = 0; y < face.Height(); ++y)
      for (int x = 0; x < face.Width(); ++x) c.Blend(x + margin, y + top, face.At(x, y));
  }
  return true;
}

// A false result means the name is unknown and the canvas has not been touched. The numbers given
// to substr are the lengths of the prefixes and must change with them.
bool SpriteFactory::Paint(std::string_view name, PixelCanvas& c) {
  if (StartsWith(name, "card:")) return PaintCard(name.substr(5), c);
  if (StartsWith(name, "reel:")) return PaintReel(name.substr(5), c);
  if (StartsWith(name, "badge:")) return PaintBadge(name.substr(6), c);
  if (StartsWith(name, "emoji:")) {
    int n = 0;
    // Gathers the digits and skips other characters; with no digits at all the number is 0.
    // PaintEmoji then wraps it, so "emoji:25" draws face 1.
    for (char ch : name.substr(6))
      if (ch >= '0' && ch <= '9') n = n * 10 + (ch - '0');
    PaintEmoji(c, n % 1000);
    return true;
  }
  if (StartsWith(name, "gift:")) {
    PaintGift(c, name.substr(5));
    return true;
  }
  if (StartsWith(name, "fx:gift_")) {
    PaintBurst(c);
    // PaintGift lays itself out over a whole canvas, so the gift is drawn on one of half the size
    // and then blended over the burst a quarter in: at 200 by 200, a 100 pixel icon at (50, 50).
    PixelCanvas icon(c.Width() / 2, c.Height() / 2);
    PaintGift(icon, name.substr(8));
    for (int y = 0; y < icon.Height(); ++y)
      for (int x = 0; x < icon.Width(); ++x)
        c.Blend(x + c.Width() / 4, y + c.Height() / 4, icon.At(x, y));
    return true;
  }
  using Painter = void (*)(PixelCanvas&);
  // Names here must match in full. The lambdas capture nothing, which is what lets them convert to
  // plain function pointers and share the table with the named painters.
  static constexpr std::array<std::pair<std::string_view, Painter>, 23> kPainters = {{
      {"table:backdrop", PaintBackdrop},
      {"table:rail", PaintRail},
      {"table:felt", PaintFelt},
      {"ui:button", PaintButton},
      {"ui:panel", PaintPanel},
      {"ui:seat", PaintSeat},
      {"ui:toggle", [](PixelCanvas& c) { c.Fill(Box(c, 0.f, H(c) * 0.3f), Color::White()); }},
      {"ui:bar", [](PixelCanvas& c) { c.Fill(Box(c, 0.f, H(c) / 2), Color::White()); }},
      {"ui:download", PaintDownload},
      {"ui:input", [](PixelCanvas& c) {
         c.Fill(Box(c, 0.f, H(c) * 0.2f), Grey(0.6f));
         c.Fill(Box(c, 1.5f, H(c) * 0.2f - 1.5f), Color::White());
       }},
      {"ui:ring", [](PixelCanvas& c) { c.Fill(Ring(Box(c, 4.f, std::min(14.f, H(c) / 4)), 3.f), Color::White()); }},
      {"ui:turnring", [](PixelCanvas& c) {
         // The ring is 8 pixels wide around this radius, so its outer edge stays 1 pixel inside
         // the canvas: at 64 pixels r is 27 and the band runs from 23 to 31 of 32.
         const float r = Small(c) / 2 - 5.f;
         c.Fill([&](float x, float y) { return std::fabs(CircleDistance(x, y, W(c) / 2, H(c) / 2, r)) - 4.f; },
                Color::White());
       }},
      {"ui:dot", [](PixelCanvas& c) {
         c.Fill([&](float x, float y) { return CircleDistance(x, y, W(c) / 2, H(c) / 2, Small(c) / 2 - 0.5f); },
                Color::White());
       }},
      {"ui:check", PaintCheck},
      {"ui:bubble", PaintBubble},
      {"ui:spinner", PaintSpinner},
      {"ui:invite", PaintInvite},
      {"ui:invite_hi", PaintInvite},
      {"ui:gift", [](PixelCanvas& c) { PaintGiftBox(c, Color::FromBytes(200, 40, 60), kGold); }},
      {"fx:sparkles", PaintSparkles},
      {"fx:spark", [](PixelCanvas& c) { PaintStar4(c, W(c) / 2, H(c) / 2, Small(c) / 2, Color::White()); }},
      {"fx:force", PaintBurst},
      {"chip:stack", PaintChipStack},
  }};
  for (const auto& [n, paint] : kPainters)
    if (n == name) {
      paint(c);
      return true;
    }
  // The length of 8 allows exactly one character after the prefix and is tested before name[7] is
  // read. "signal:0" and "signal:12" are therefore unknown names.
  if (StartsWith(name, "signal:") && name.size() == 8 && name[7] >= '1' && name[7] <= '4') {
    PaintSignal(c, name[7] - '0');
    return true;
  }
  if (name == "avatar:default") {
    PaintAvatar(c);
    return true;
  }
  return false;
}

}  // namespace kp
