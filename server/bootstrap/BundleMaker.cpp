/*
 * Paints the emoji and gift pictures from signed-distance shapes and packs them into bundles. A
 * picture is a series of Canvas::Fill calls in which later shapes cover earlier ones, so the order
 * of the calls is part of the drawing. Canvas::Png then converts the pixels and has
 * AssetMaker::EncodePng encode them, while AssetMaker::Make in turn calls Emoji and Gifts here.
 * Each picture has its own Canvas, so calls share no changing state.
 */
#include "server/bootstrap/BundleMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/bundle/BundleArchive.h"
#include "server/bootstrap/AssetMaker.h"

namespace kp::server {

namespace {

// A colour in 0..1 that is not premultiplied; Fill does the multiplying. Leaving out a gives an
// opaque colour.
struct Rgba {
  float r, g, b, a = 1.f;
};

// A signed distance in units of the picture's side: negative inside.
using Shape = std::function<float(float x, float y)>;

// RGBA pixels painted shape over shape, each edge smoothed over one pixel.
class Canvas {
 public:
  // Starts fully transparent. Pixels lie row after row, four floats each, with r, g and b already
  // multiplied by alpha.
  explicit Canvas(int side) : side_(side), px_(static_cast<std::size_t>(side * side * 4), 0.f) {}

  void Fill(const Shape& shape, Rgba c) {
    const float pixel = 1.f / static_cast<float>(side_);
    for (int y = 0; y < side_; ++y)
      for (int x = 0; x < side_; ++x) {
        // Sampled at the pixel's centre, hence the half.
        const float u = (static_cast<float>(x) + 0.5f) * pixel, v = (static_cast<float>(y) + 0.5f) * pixel;
        // A centre on the edge gets half cover, half a pixel inside gets full cover and half a
        // pixel outside gets none. On a 96 canvas a pixel is about 0.0104, so the ramp runs from
        // -0.0052 to 0.0052.
        const float cover = std::clamp(0.5f - shape(u, v) / pixel, 0.f, 1.f) * c.a;
        if (cover <= 0.f) continue;
        float* p = &px_[static_cast<std::size_t>((y * side_ + x) * 4)];
        // The "over" rule for premultiplied colour: a cover of 0.5 on an alpha of 0.5 gives 0.5 +
        // 0.5 * 0.5 = 0.75.
        const float keep = 1.f - cover;
        p[0] = c.r * cover + p[0] * keep;
        p[1] = c.g * cover + p[1] * keep;
        p[2] = c.b * cover + p[2] * keep;
        p[3] = cover + p[3] * keep;
      }
  }

  std::string Png() const {
    std::vector<std::uint8_t> bytes(px_.size());
    for (std::size_t i = 0; i < px_.size(); i += 4) {
      // An edge pixel of pure red at half cover holds r = 0.5 and a = 0.5; dividing gives back 1,
      // stored as 255 with alpha 128. Untouched pixels have a = 0 and skip the division.
      const float a = px_[i + 3];
      for (std::size_t k = 0; k < 3; ++k)  // stored premultiplied above; PNG wants it straight
        bytes[i + k] = static_cast<std::uint8_t>(std::clamp(a > 0.f ? px_[i + k] / a : 0.f, 0.f, 1.f) * 255.f + 0.5f);
      bytes[i + 3] = static_cast<std::uint8_t>(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f);
    }
    return AssetMaker::EncodePng(side_, side_, bytes);
  }

 private:
  int side_;
  std::vector<float> px_;
};

Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Shape Ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) {
    // k is 1 on the outline. Scaling by the smaller radius makes this an estimate that is exact
    // along the short axis and too small along the long one: with radii 0.12 and 0.05, a point
    // 0.06 past the long tip gives 0.025. The smoothed edge is therefore wider at the long ends.
    // Both radii must be above zero.
    const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1.f) * std::min(rx, ry);
  };
}
Shape Box(float x0, float y0, float x1, float y1) {
  // The largest of the four side distances, which is negative just when the point is within all
  // four sides. Expects x0 < x1 and y0 < y1.
  return [=](float x, float y) { return std::max({x0 - x, x - x1, y0 - y, y - y1}); };
}
// A band of `width` along the circle's arc between two angles (radians, 0 to the right, growing
// downwards since y grows downwards).
Shape Arc(float cx, float cy, float r, float from, float to, float width) {
  return [=](float x, float y) {
    float angle = std::atan2(y - cy, x - cx);
    // atan2 answers between -pi and pi, so an arc across the left side needs a turn added: for 1.6
    // to 4.7, a point at -2.36 becomes 3.93 and falls within.
    if (angle < from) angle += 6.2831853f;
    if (angle > to) {
      const float ax = cx + r * std::cos(from), ay = cy + r * std::sin(from);
      const float bx = cx + r * std::cos(to), by = cy + r * std::sin(to);
      // Past the ends, the distance to the nearer end point counts, which gives the band round
      // caps.
      return std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) - width / 2;
    }
    return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2;
  };
}
Shape Union(Shape a, Shape b) {
  // The parts are captured by value, so temporaries may be passed in. Painting a union in one Fill
  // blends an overlap once.
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Shape Cut(Shape a, Shape b) {
  // Negating b swaps its inside and outside, so what remains is inside a and outside b.
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Heart(float cx, float cy, float s) {
  return Union(Union(Circle(cx - s * 0.5f, cy, s * 0.55f), Circle(cx + s * 0.5f, cy, s * 0.55f)),
               [=](float x, float y) {  // the point below the two lobes
                 // The slanted sides meet at dy = 1.15 / 0.9 * s, about 1.28 s below the centre,
                 // and the second term stops the wedge 0.2 s above it, inside the lobes. The
                 // slopes 1.2 and 0.9 make the value grow 1.5 times as fast as a distance, so this
                 // edge is a little sharper.
                 const float dy = y - cy;
                 return std::max(std::fabs(x - cx) * 1.2f + dy * 0.9f - s * 1.15f, -dy - s * 0.2f);
               });
}

constexpr Rgba kFace{1.f, 0.82f, 0.18f}, kRim{0.85f, 0.55f, 0.05f}, kInk{0.30f, 0.17f, 0.07f},
    kRed{0.88f, 0.12f, 0.18f}, kWhite{1.f, 1.f, 1.f}, kTear{0.35f, 0.65f, 1.f};

// kind is the first number of a kFaces pair. Positions assume the face disc centred at (0.5, 0.5);
// 0 and unknown kinds get plain oval eyes.
void PaintEyes(Canvas& c, int kind) {
  switch (kind) {
    case 1:  // winking
      c.Fill(Ellipse(0.36f, 0.40f, 0.05f, 0.075f), kInk);
      c.Fill(Arc(0.64f, 0.43f, 0.06f, 3.3f, 6.1f, 0.03f), kInk);
      break;
    case 2:  // hearts
      c.Fill(Heart(0.35f, 0.38f, 0.06f), kRed);
      c.Fill(Heart(0.65f, 0.38f, 0.06f), kRed);
      break;
    case 3:  // laughing shut
      c.Fill(Arc(0.36f, 0.43f, 0.065f, 3.3f, 6.1f, 0.035f), kInk);
      c.Fill(Arc(0.64f, 0.43f, 0.065f, 3.3f, 6.1f, 0.035f), kInk);
      break;
    case 4:  // dark glasses
      c.Fill(Union(Ellipse(0.34f, 0.40f, 0.12f, 0.08f), Ellipse(0.66f, 0.40f, 0.12f, 0.08f)), kInk);
      // The bar bridges the gap between the lenses, whose inner edges are at 0.46 and 0.54.
      c.Fill(Box(0.30f, 0.37f, 0.70f, 0.39f), kInk);
      break;
    case 5:  // wide open
      // Whites go first, or they would hide the pupils.
      c.Fill(Circle(0.36f, 0.40f, 0.08f), kWhite);
      c.Fill(Circle(0.64f, 0.40f, 0.08f), kWhite);
      c.Fill(Circle(0.36f, 0.41f, 0.04f), kInk);
      c.Fill(Circle(0.64f, 0.41f, 0.04f), kInk);
      break;
    default:
      c.Fill(Ellipse(0.36f, 0.40f, 0.05f, 0.075f), kInk);
      c.Fill(Ellipse(0.64f, 0.40f, 0.05f, 0.075f), kInk);
  }
}

void PaintMouth(Canvas& c, int kind) {
  switch (kind) {
    case 1:  // grin, open
      // The box removes everything above 0.60, leaving the bottom of the circle. The smaller red
      // shape on top starts at 0.62, so an ink border stays visible around it.
      c.Fill(Cut(Circle(0.5f, 0.56f, 0.22f), Box(0.f, 0.f, 1.f, 0.60f)), kInk);
      c.Fill(Cut(Circle(0.5f, 0.56f, 0.18f), Box(0.f, 0.f, 1.f, 0.62f)), kRed);
      break;
    case 2:  // frown
      // The circle's centre is below the mouth, so the visible part is its top, at 0.86 - 0.2 =
      // 0.66.
      c.Fill(Arc(0.5f, 0.86f, 0.2f, 3.6f, 5.8f, 0.035f), kInk);
      break;
    case 3:  // surprised
      c.Fill(Ellipse(0.5f, 0.70f, 0.07f, 0.09f), kInk);
      break;
    case 4:  // flat
      c.Fill(Box(0.36f, 0.68f, 0.64f, 0.71f), kInk);
      break;
    case 5:  // tongue out
      c.Fill(Arc(0.5f, 0.52f, 0.2f, 0.5f, 2.64f, 0.035f), kInk);
      c.Fill(Ellipse(0.56f, 0.76f, 0.07f, 0.08f), kRed);
      break;
    default:  // smile
      c.Fill(Arc(0.5f, 0.50f, 0.22f, 0.45f, 2.7f, 0.04f), kInk);
  }
}

}  // namespace

// Twelve faces: each a pair of eyes and a mouth of its own, one angry red, one crying.
std::string BundleMaker::EmojiPicture(int index) {
  // Pairs of eyes and mouth kinds. Rows 1 and 9 are equal, as are 6 and 10; the tears at 9 and the
  // red face and brows at 10 tell them apart. Those tests use the index itself, so they must move
  // with the rows.
  static constexpr std::array<std::pair<int, int>, kEmojis> kFaces = {{
      {0, 0}, {3, 1}, {1, 0}, {2, 0}, {4, 0}, {5, 3}, {0, 2}, {0, 4}, {1, 5}, {3, 1}, {0, 2}, {5, 1}}};
  const auto [eyes, mouth] = kFaces[static_cast<std::size_t>(index) % kFaces.size()];
  Canvas c(96);
  const bool angry = index == 10;
  // The smaller face disc covers all but a ring 0.03 wide, about three pixels.
  c.Fill(Circle(0.5f, 0.5f, 0.46f), kRim);
  c.Fill(Circle(0.5f, 0.5f, 0.43f), angry ? Rgba{0.95f, 0.35f, 0.2f} : kFace);
  PaintEyes(c, eyes);
  PaintMouth(c, mouth);
  if (angry) {
    c.Fill(Arc(0.30f, 0.15f, 0.16f, 0.9f, 1.6f, 0.035f), kInk);
    c.Fill(Arc(0.70f, 0.15f, 0.16f, 1.5f, 2.2f, 0.035f), kInk);
  }
  if (index == 9) c.Fill(Union(Ellipse(0.25f, 0.58f, 0.05f, 0.09f), Ellipse(0.75f, 0.58f, 0.05f, 0.09f)), kTear);
  return c.Png();
}

std::string BundleMaker::GiftPicture(std::string_view kind, bool arrival) {
  Canvas c(arrival ? 144 : 72);
  if (arrival) {  // rays of light behind the gift, which sits smaller in the middle
    for (int i = 0; i < 12; ++i) {
      // 0.5236 is a twelfth of a full turn. Each ray runs from 0.12 to 0.48 along its direction,
      // and its half width grows from about 0.027 to 0.049.
      const float a = static_cast<float>(i) * 0.5236f;
      c.Fill([a](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        const float along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
        return std::max(std::fabs(across) - 0.02f - along * 0.06f, std::max(0.12f - along, along - 0.48f));
      }, {1.f, 0.85f, 0.3f, 0.8f});
    }
  }
  // The gift's own shapes in a frame that is the whole picture, or its middle half on arrival.
  const float s = arrival ? 0.5f : 1.f, o = (1.f - s) / 2;
  // at maps a position and len a size; mixing them up shifts shapes on arrival pictures only.
  // There at(0.2) = 0.25 + 0.1 = 0.35 and len(0.2) = 0.1. Half of 144 is 72, so the gift keeps its
  // pixel size.
  auto at = [&](float v) { return o + v * s; };
  auto len = [&](float v) { return v * s; };
  if (kind == "rose") {
    c.Fill(Box(at(0.47f), at(0.45f), at(0.53f), at(0.95f)), {0.15f, 0.55f, 0.2f});
    c.Fill(Ellipse(at(0.62f), at(0.70f), len(0.12f), len(0.05f)), {0.2f, 0.65f, 0.25f});
    for (int i = 0; i < 5; ++i) {
      // Five petals a fifth of a turn apart; their radius of 0.14 exceeds the 0.13 offset, so they
      // meet in the middle.
      const float a = static_cast<float>(i) * 1.2566f;
      c.Fill(Circle(at(0.5f + 0.13f * std::cos(a)), at(0.33f + 0.13f * std::sin(a)), len(0.14f)), kRed);
    }
    c.Fill(Circle(at(0.5f), at(0.33f), len(0.09f)), {0.65f, 0.05f, 0.12f});
  } else if (kind == "cake") {
    c.Fill(Box(at(0.15f), at(0.50f), at(0.85f), at(0.88f)), {0.55f, 0.32f, 0.18f});
    c.Fill(Box(at(0.15f), at(0.50f), at(0.85f), at(0.60f)), {1.f, 0.75f, 0.85f});
    c.Fill(Box(at(0.15f), at(0.72f), at(0.85f), at(0.76f)), {1.f, 0.95f, 0.9f});
    c.Fill(Box(at(0.47f), at(0.28f), at(0.53f), at(0.50f)), {0.4f, 0.6f, 1.f});
    c.Fill(Ellipse(at(0.5f), at(0.22f), len(0.04f), len(0.07f)), {1.f, 0.65f, 0.1f});
  } else if (kind == "drink") {
    c.Fill([&](float x, float y) {  // a glass narrowing to its foot
      // v goes from 0 at the rim to 1 at the foot, narrowing the half width from 0.3 to 0.18.
      // Capturing by reference works because Fill finishes with the shape before it returns.
      const float v = (y - at(0.15f)) / len(0.6f);
      return std::max(std::fabs(x - at(0.5f)) - len(0.3f - 0.12f * v), std::max(at(0.15f) - y, y - at(0.75f)));
    }, {0.85f, 0.95f, 1.f, 0.7f});
    c.Fill([&](float x, float y) {
      // The same slope as the glass but 0.03 narrower on each side, so the glass shows around the
      // drink.
      const float v = (y - at(0.15f)) / len(0.6f);
      return std::max(std::fabs(x - at(0.5f)) - len(0.27f - 0.12f * v), std::max(at(0.32f) - y, y - at(0.72f)));
    }, {1.f, 0.55f, 0.1f});
    c.Fill(Box(at(0.47f), at(0.75f), at(0.53f), at(0.88f)), {0.85f, 0.95f, 1.f});
    c.Fill(Box(at(0.35f), at(0.86f), at(0.65f), at(0.90f)), {0.85f, 0.95f, 1.f});
    c.Fill(Circle(at(0.70f), at(0.22f), len(0.08f)), {0.3f, 0.8f, 0.3f});
  } else if (kind == "kiss") {
    c.Fill(Union(Ellipse(at(0.38f), at(0.45f), len(0.2f), len(0.13f)), Ellipse(at(0.62f), at(0.45f), len(0.2f), len(0.13f))), kRed);
    c.Fill(Ellipse(at(0.5f), at(0.6f), len(0.3f), len(0.14f)), kRed);
    c.Fill(Box(at(0.22f), at(0.52f), at(0.78f), at(0.54f)), {0.55f, 0.05f, 0.1f});
    c.Fill(Heart(at(0.8f), at(0.2f), len(0.07f)), {1.f, 0.4f, 0.6f});
  } else if (kind == "trophy") {
    const Rgba gold{1.f, 0.78f, 0.15f};
    c.Fill(Arc(at(0.22f), at(0.35f), len(0.12f), 1.6f, 4.7f, len(0.05f)), gold);
    c.Fill(Arc(at(0.78f), at(0.35f), len(0.12f), -1.6f, 1.6f, len(0.05f)), gold);
    // Keeps the lower half of the circle as the bowl. The box spans the whole picture, so its 0
    // and 1 need no at().
    c.Fill(Cut(Circle(at(0.5f), at(0.25f), len(0.3f)), Box(0.f, 0.f, 1.f, at(0.25f))), gold);
    c.Fill(Box(at(0.2f), at(0.2f), at(0.8f), at(0.26f)), gold);
    c.Fill(Box(at(0.45f), at(0.5f), at(0.55f), at(0.75f)), gold);
    c.Fill(Box(at(0.3f), at(0.75f), at(0.7f), at(0.88f)), {0.55f, 0.35f, 0.15f});
  } else {
    // An unknown kind gives an empty string, not a PNG; a new entry in kGifts needs a branch
    // above.
    return {};
  }
  return c.Png();
}

std::string BundleMaker::Emoji(int index) {
  const std::string picture = "emoji_" + std::to_string(index);
  // The bundle's main object and its one picture must carry the same name.
  return BundleArchive::Pack(picture, {{picture, EmojiPicture(index)}});
}

std::string BundleMaker::Gifts() {
  std::vector<std::pair<std::string, std::string>> pictures;
  for (std::string_view kind : kGifts) {
    pictures.emplace_back(std::string(kind), GiftPicture(kind, false));
    pictures.emplace_back(std::string(kind) + "_arrival", GiftPicture(kind, true));
  }
  // The first kind names the main object, so reordering kGifts changes it.
  return BundleArchive::Pack(std::string(kGifts[0]), pictures);
}

}  // namespace kp::server
