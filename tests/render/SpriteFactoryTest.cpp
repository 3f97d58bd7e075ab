// Every sprite the scenes name is painted, and painted recognisably.
#include "platform/render/SpriteFactory.h"

#include "Offscreen.h"
#include "platform/render/PixelCanvas.h"

#include <utility>

namespace kp::test {
namespace {

using SpriteFactoryTest = Offscreen;

// Share (0..1) of the canvas's pixels that are at least half covered.
double Covered(const PixelCanvas& c) {
  // Each comparison adds 0 or 1. The canvas must have at least one pixel, as the count is divided
  // by its area.
  int n = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) n += c.At(x, y).a >= 0.5f;
  return static_cast<double>(n) / (c.Width() * c.Height());
}

// Checks coverage, not exact pixels, so a drawing may change in detail. The lower bound catches a
// sprite left nearly blank and the upper one a shape that has become a solid block.
TEST_F(SpriteFactoryTest, PaintsEveryNameTheTableUses) {
  struct Case {
    const char* name;
    int width, height;
    double least, most;  // of the canvas covered
  };
  // Round sprites have to stay below 0.85, since a disc that fills its square covers pi / 4, about
  // 0.785 of it. The backdrop must cover every pixel. "badge:force" is painted at two sizes: a 32
  // x 32 square is held to the disc's bounds, a 140 x 50 strip to at least 0.85.
  const Case cases[] = {
      {"card:heart-ace", 70, 100, 0.95, 1.0}, {"card:spade-queen", 45, 64, 0.95, 1.0},
      {"card:back", 70, 100, 0.95, 1.0},      {"table:backdrop", 320, 180, 1.0, 1.0},
      {"table:rail", 250, 118, 0.3, 0.6},    {"table:felt", 235, 105, 0.7, 0.85},
      {"ui:panel", 200, 120, 0.95, 1.0},      {"ui:seat", 200, 120, 0.95, 1.0},
      {"ui:button", 140, 56, 0.85, 1.0},
      {"ui:toggle", 180, 56, 0.85, 1.0},      {"ui:bar", 480, 10, 0.9, 1.0},
      {"ui:input", 300, 46, 0.9, 1.0},        {"ui:ring", 200, 120, 0.05, 0.3},
      {"ui:dot", 14, 14, 0.6, 0.85},          {"ui:check", 26, 26, 0.1, 0.5},
      {"ui:bubble", 200, 44, 0.6, 0.95},      {"ui:spinner", 140, 56, 0.03, 0.4},
      {"ui:invite", 120, 120, 0.05, 0.4},     {"ui:invite_hi", 120, 120, 0.05, 0.4},
      {"ui:gift", 30, 30, 0.3, 0.9},          {"badge:dealer", 32, 32, 0.6, 0.85},
      {"badge:seen", 32, 32, 0.6, 0.85},      {"badge:pack", 120, 40, 0.85, 1.0},
      {"badge:force", 32, 32, 0.6, 0.85},     {"badge:force", 140, 50, 0.85, 1.0},
      {"badge:joker", 24, 24, 0.2, 0.7},      {"badge:glow", 210, 130, 0.1, 1.0},
      {"badge:win", 230, 150, 0.1, 1.0},      {"badge:winner", 180, 40, 0.85, 1.0},
      {"badge:accept", 120, 40, 0.85, 1.0},   {"badge:decline", 120, 40, 0.85, 1.0},
      {"badge:show", 140, 50, 0.85, 1.0},     {"badge:sideshow", 140, 50, 0.85, 1.0},
      {"fx:sparkles", 260, 170, 0.01, 0.3},   {"fx:spark", 40, 40, 0.05, 0.5},
      {"fx:force", 160, 160, 0.05, 0.6},      {"fx:gift_rose", 120, 120, 0.05, 0.8},
      {"gift:rose", 72, 72, 0.05, 0.6},       {"gift:cake", 72, 72, 0.05, 0.6},
      {"gift:drink", 72, 72, 0.05, 0.6},      {"gift:kiss", 72, 72, 0.05, 0.6},
      {"gift:trophy", 72, 72, 0.05, 0.6},     {"emoji:0", 64, 64, 0.5, 0.8},
      {"emoji:11", 64, 64, 0.5, 0.8},         {"chip:stack", 60, 40, 0.1, 0.8},
      {"avatar:default", 68, 68, 0.7, 0.85},
  };
  SpriteFactory factory(view_->Texts());
  for (const Case& c : cases) {
    PixelCanvas canvas(c.width, c.height);
    // A name the factory refuses ends the test here, as the coverage of an unpainted canvas would
    // say nothing.
    ASSERT_TRUE(factory.Paint(c.name, canvas)) << c.name;
    const double covered = Covered(canvas);
    EXPECT_GE(covered, c.least) << c.name << " " << c.width << "x" << c.height;
    EXPECT_LE(covered, c.most) << c.name << " " << c.width << "x" << c.height;
  }
}

// A popup's colour is its tint as it stands, so its panel is plain white; the seat strip is
// dark of its own, with a rim lighter than its middle to keep it off the backdrop.
TEST_F(SpriteFactoryTest, PanelTakesItsTintAsItStandsAndTheSeatStripIsDarkWithARim) {
  SpriteFactory factory(view_->Texts());
  PixelCanvas panel(200, 120);
  ASSERT_TRUE(factory.Paint("ui:panel", panel));
  // The points lie in the middle and just inside the left, top and right edges. White has to be
  // exact: a tint is multiplied in, and only 1 leaves it unchanged.
  for (auto [x, y] : {std::pair{100, 60}, {3, 60}, {100, 2}, {196, 60}})
    EXPECT_EQ(panel.At(x, y), Color::White()) << x << "," << y;
  // Pixel (0, 0) lies outside the corner's curve, so it is less than half covered.
  EXPECT_LT(panel.At(0, 0).a, 0.5f) << "rounded corners";

  PixelCanvas seat(200, 120);
  ASSERT_TRUE(factory.Paint("ui:seat", seat));
  const Color middle = seat.At(100, 60);
  // Row 0 is the strip's top edge, straight above the middle sample.
  const Color rim = seat.At(100, 0);
  EXPECT_EQ(middle.a, 1.f);
  // The three channels add up to less than 0.75, an average below 0.25 each. The rim's sum has to
  // be more than 0.5 higher, about 0.17 a channel.
  EXPECT_LT(middle.r + middle.g + middle.b, 0.75f);
  EXPECT_GT(rim.r + rim.g + rim.b, middle.r + middle.g + middle.b + 0.5f);
}

TEST_F(SpriteFactoryTest, KnowsNoOtherNames) {
  SpriteFactory factory(view_->Texts());
  // The names fail in different places: no name at all, a group with nothing after it, a suit
  // without a rank, an unknown rank, an unknown suit, an unknown thing in a known group, and a
  // word without a group.
  for (const char* name : {"", "card:", "card:heart", "card:heart-one", "card:star-ace",
                           "table:chair", "ui:", "nothing"}) {
    PixelCanvas canvas(16, 16);
    EXPECT_FALSE(factory.Paint(name, canvas)) << name;
    // A refused name must also leave the canvas as it was, with no half-painted picture.
    EXPECT_EQ(Covered(canvas), 0.0) << name;
  }
}

}  // namespace
}  // namespace kp::test
