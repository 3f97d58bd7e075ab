// The drawing of a tree, checked on the pixels of an offscreen software renderer.
#include <SDL_image.h>

#include "Offscreen.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"

namespace kp::test {
namespace {

// What a pixel holds where nothing was drawn. Checks for emptiness compare with it at tolerance 0
// or count the pixels that differ from it.
constexpr Rgba kBlack{0, 0, 0, 255};

using DrawTest = Offscreen;

// Positions are centres in canvas units, with the origin in the middle of the canvas and y
// upwards. A child's position counts from its parent, so the child at (0, 0) lies over the
// parent's middle, and the parent is sampled 35 units out, past the child's edge at 25.
TEST_F(DrawTest, PanelsShowTheirColourInTreeOrderAndHiddenOnesNothing) {
  Panel(*root_, {-400.f, 0.f}, {100.f, 100.f}, Color::FromBytes(200, 30, 40));
  Panel(*root_, {-200.f, 0.f}, {100.f, 100.f}, Color::FromBytes(30, 200, 40)).SetActive(false);
  ViewElement& parent = Panel(*root_, {200.f, 0.f}, {100.f, 100.f}, Color::FromBytes(200, 0, 0));
  Panel(parent, {0.f, 0.f}, {50.f, 50.f}, Color::FromBytes(0, 0, 200));
  // The child of this element is not switched off itself, so the black pixel expected at x = 400
  // shows that the parent's hidden state reaches down the tree.
  ViewElement& hiddenParent = root_->CreateChild("hidden");
  hiddenParent.SetActive(false);
  Panel(hiddenParent, {400.f, 0.f}, {100.f, 100.f}, Color::White());
  Draw();
  ExpectNear(At({-400.f, 0.f}), {200, 30, 40, 255}, 2, "a red panel");
  ExpectNear(At({-200.f, 0.f}), kBlack, 0, "a hidden panel");
  ExpectNear(At({200.f, 0.f}), {0, 0, 200, 255}, 2, "a child over its parent");
  ExpectNear(At({235.f, 0.f}), {200, 0, 0, 255}, 2, "the parent around the child");
  ExpectNear(At({400.f, 0.f}), kBlack, 0, "a shown child of a hidden parent");
  ExpectNear(At({-400.f, 60.f}), kBlack, 0, "outside the panel");
}

// White over black makes the green channel a direct reading of the final opacity: an outer group
// of 0.5, an inner one of 0.5 and an opaque image give 0.25 x 255 = 63.75, hence 64.
TEST_F(DrawTest, OpacityMultipliesDownTheTree) {
  struct Case {
    float outer, inner, image;
    int expected;
  };
  const Case cases[] = {{1.f, 1.f, 1.f, 255}, {0.5f, 1.f, 1.f, 128}, {0.5f, 0.5f, 1.f, 64},
                        {1.f, 1.f, 0.5f, 128}, {0.f, 1.f, 1.f, 0}};
  float x = -500.f;
  for (const Case& c : cases) {
    ViewElement& outer = root_->CreateChild("outer");
    outer.SetLocalPosition({x, 0.f, 0.f});
    outer.AddComponent<CanvasGroup>().alpha = c.outer;
    ViewElement& inner = outer.CreateChild("inner");
    inner.AddComponent<CanvasGroup>().alpha = c.inner;
    Panel(inner, {0.f, 0.f}, {80.f, 80.f}, Color::White().WithAlpha(c.image));
    x += 200.f;
  }
  Draw();
  x = -500.f;
  for (const Case& c : cases) {
    EXPECT_NEAR(At({x, 0.f}).g, c.expected, 3) << c.outer << " x " << c.inner << " x " << c.image;
    x += 200.f;
  }
}

TEST_F(DrawTest, FillsShowTheirPartOnly) {
  struct Case {
    FillMethod method;
    float amount;
    bool clockwise;
    Vec2 lit;   // offsets from the panel's centre that must be drawn
    Vec2 dark;  // and that must not
  };
  // The cases fix where a fill starts: Horizontal at the left, Vertical at the bottom, Radial360
  // at the top. A quarter turn clockwise covers the upper right, where (30, 30) lies; the same
  // quarter counter-clockwise covers the upper left. Three quarters clockwise leave just the upper
  // left dark, so (-30, -30) is lit.
  const Case cases[] = {
      {FillMethod::Horizontal, 0.5f, true, {-40.f, 0.f}, {40.f, 0.f}},
      {FillMethod::Vertical, 0.5f, true, {0.f, -40.f}, {0.f, 40.f}},
      {FillMethod::Radial360, 0.25f, true, {30.f, 30.f}, {-30.f, 30.f}},
      {FillMethod::Radial360, 0.25f, false, {-30.f, 30.f}, {30.f, 30.f}},
      {FillMethod::Radial360, 0.75f, true, {-30.f, -30.f}, {-30.f, 30.f}},
      {FillMethod::Horizontal, 0.f, true, {-1000.f, 0.f}, {-40.f, 0.f}},
  };
  // Plain rects and painted sprites take different roads to the screen.
  for (const char* sprite : {"", "ui:toggle"}) {
  // A new root drops the panels of the previous pass. Otherwise they would lie under the new ones
  // in the same places and could light a pixel that a sprite should leave dark.
  root_ = ViewElement::CreateRoot(engine_, "root");
  float x = -500.f;
  for (const Case& c : cases) {
    Image& image = *Panel(*root_, {x, 0.f}, {100.f, 100.f}, Color::White(), sprite).GetComponent<Image>();
    image.fillMethod = c.method;
    image.fillAmount = c.amount;
    image.fillClockwise = c.clockwise;
    x += 200.f;
  }
  Draw();
  x = -500.f;
  for (const Case& c : cases) {
    // An amount of 0 has no lit point, so its case carries x = -1000 as a mark to skip this check;
    // its dark point is still checked.
    if (c.lit.x > -999.f) {
      EXPECT_EQ(At({x + c.lit.x, c.lit.y}).g, 255)
          << sprite << " fill " << static_cast<int>(c.method) << " " << c.amount;
    }
    EXPECT_EQ(At({x + c.dark.x, c.dark.y}).g, 0)
        << sprite << " fill " << static_cast<int>(c.method) << " " << c.amount;
    x += 200.f;
  }
  }
}

TEST_F(DrawTest, RotationAndScaleMoveTheRect) {
  Panel(*root_, {-300.f, 0.f}, {200.f, 20.f}, Color::White()).SetLocalEulerAngles({0.f, 0.f, 90.f});
  Panel(*root_, {-500.f, 0.f}, {200.f, 20.f}, Color::White(), "ui:bar").SetLocalEulerAngles({0.f, 0.f, 90.f});
  // Positive angles turn counter-clockwise. At 45 degrees (50, 250) lies on the bar's long axis,
  // about 71 units from its centre and short of the end at 100, while (50, 200) is about 35 units
  // off the axis, past the half thickness of 10.
  Panel(*root_, {0.f, 200.f}, {200.f, 20.f}, Color::White(), "ui:bar").SetLocalEulerAngles({0.f, 0.f, 45.f});
  Panel(*root_, {200.f, 0.f}, {40.f, 40.f}, Color::White()).SetLocalScale(2.f);
  Panel(*root_, {400.f, 0.f}, {40.f, 40.f}, Color::White()).SetLocalScale(0.f);
  Draw();
  EXPECT_EQ(At({-300.f, 80.f}).g, 255) << "a bar turned upright";
  EXPECT_EQ(At({-220.f, 0.f}).g, 0) << "where the bar lay before the turn";
  EXPECT_EQ(At({-500.f, 80.f}).g, 255) << "a painted bar turned upright";
  EXPECT_EQ(At({-420.f, 0.f}).g, 0) << "where the painted bar lay before the turn";
  EXPECT_EQ(At({50.f, 250.f}).g, 255) << "a painted bar turned half way up";
  EXPECT_EQ(At({50.f, 200.f}).g, 0) << "under the half-turned bar";
  // Unscaled, the rect reaches 20 units from its centre, and at scale 2 it reaches 40, so a sample
  // at 35 is lit only if the scale was applied.
  EXPECT_EQ(At({235.f, 0.f}).g, 255) << "a rect scaled twice its size";
  EXPECT_EQ(At({400.f, 0.f}).g, 0) << "a rect of scale 0";
}

TEST_F(DrawTest, ButtonsLookPressedAndUnusable) {
  ViewElement& usable = Panel(*root_, {-300.f, 0.f}, {100.f, 60.f}, Color::White());
  usable.AddComponent<Button>();
  ViewElement& unusable = Panel(*root_, {0.f, 0.f}, {100.f, 60.f}, Color::White());
  unusable.AddComponent<Button>().interactable = false;
  ViewElement& pressed = Panel(*root_, {300.f, 0.f}, {100.f, 60.f}, Color::White());
  pressed.AddComponent<Button>();
  InputRouter input([this] { return std::vector<ViewElement*>{root_.get()}; });
  // No PointerUp comes before the drawing, since a release would end the press. The same router is
  // handed to Draw, which is how the drawing learns which button is held.
  input.PointerDown({300.f, 0.f});
  ASSERT_EQ(input.Pressed(), &pressed);
  Draw(&input);
  const int free = At({-300.f, 0.f}).g;
  const int dull = At({0.f, 0.f}).g;
  const int held = At({300.f, 0.f}).g;
  // The exact tints are left open and their order is fixed: a free button keeps its full colour, a
  // held one is darker, an unusable one darker still.
  EXPECT_EQ(free, 255);
  EXPECT_LT(dull, 160);
  EXPECT_LT(held, 230);
  EXPECT_GT(held, dull);
}

TEST_F(DrawTest, LabelsDrawTheirTextWhereTheyAreAligned) {
  struct Case {
    TextAlign align;
    int inkColumn;  // 0 left third, 1 middle, 2 right
  };
  const Case cases[] = {{TextAlign::MiddleLeft, 0}, {TextAlign::MiddleCenter, 1},
                        {TextAlign::MiddleRight, 2}};
  float y = 200.f;
  for (const Case& c : cases) {
    ViewElement& e = root_->CreateChild("label");
    e.SetLocalPosition({0.f, y, 0.f});
    e.SetSize({600.f, 60.f});
    Label& label = e.AddComponent<Label>();
    label.text = "Chaal";
    label.fontSize = 30;
    label.alignment = c.align;
    y -= 100.f;
  }
  ViewElement& empty = root_->CreateChild("empty");
  empty.SetLocalPosition({0.f, -200.f, 0.f});
  empty.SetSize({600.f, 60.f});
  empty.AddComponent<Label>().text = "";
  Draw();
  y = 200.f;
  for (const Case& c : cases) {
    for (int column = 0; column < 3; ++column) {
      // The 600 wide label is cut into three strips of 200, centred at -200, 0 and 200. The word
      // at size 30 fits into one strip, so the other two must hold no ink at all.
      const int ink = Differing({-200.f + column * 200.f, y}, {200.f, 60.f}, kBlack);
      if (column == c.inkColumn)
        EXPECT_GT(ink, 40) << "alignment " << static_cast<int>(c.align) << " column " << column;
      else
        EXPECT_EQ(ink, 0) << "alignment " << static_cast<int>(c.align) << " column " << column;
    }
    y -= 100.f;
  }
  EXPECT_EQ(Differing({0.f, -200.f}, {600.f, 60.f}, kBlack), 0);
}

TEST_F(DrawTest, RichTextHonoursColourTagsAndNeverShowsThem) {
  ViewElement& e = root_->CreateChild("rich");
  e.SetSize({600.f, 60.f});
  Label& label = e.AddComponent<Label>();
  label.text = "<color=#ff0000>RED</color>";
  label.richText = true;
  label.fontSize = 40;
  // The same word without tags, 100 units lower. The boxes are 60 high and do not overlap, so the
  // ink of each can be counted alone and compared.
  ViewElement& plain = root_->CreateChild("plain");
  plain.SetLocalPosition({0.f, -100.f, 0.f});
  plain.SetSize({600.f, 60.f});
  Label& same = plain.AddComponent<Label>();
  same.text = "RED";
  same.fontSize = 40;
  Draw();
  int red = 0;
  int green = 0;
  for (float y = -30.f; y < 30.f; y += 1.f)
    for (float x = -300.f; x < 300.f; x += 1.f) {
      const Rgba p = At({x, y});
      red += p.r > 200;
      // Pure red on black leaves green at 0 even on the soft edges of letters, so green above 60
      // betrays another colour. White would also pass the red count, which is why red alone proves
      // nothing.
      green += p.g > 60;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(green, 0) << "white letters or the tag itself were drawn";
  // The tags take no room: the tagged text is as wide as the plain one.
  EXPECT_NEAR(Differing({0.f, 0.f}, {600.f, 60.f}, kBlack),
              Differing({0.f, -100.f}, {600.f, 60.f}, kBlack), 40);
}

// The maintenance countdown's form: the tagged time two line breaks below the label's own text
// keeps its colour and its size (a share of the label's).
TEST_F(DrawTest, RichTextKeepsItsLooksAcrossLineBreaks) {
  ViewElement& e = root_->CreateChild("rich");
  e.SetSize({620.f, 200.f});
  Label& label = e.AddComponent<Label>();
  label.text = "Try again in\n\n<size=130><#FFFF00FF>01h : 02m : 05s</color></size>";
  label.richText = true;
  label.fontSize = 24;
  Draw();
  // The extremes start far outside the canvas, so the first matching pixel replaces them. As y
  // grows upwards, the lowest white pixel is the foot of the first line and the highest yellow one
  // the top of the time.
  float whiteLow = 1e9f, yellowHigh = -1e9f, yellowLow = 1e9f;
  int yellow = 0;
  for (float y = -100.f; y < 100.f; y += 1.f)
    for (float x = -310.f; x < 310.f; x += 1.f) {
      const Rgba p = At({x, y});
      if (p.r > 200 && p.g > 200 && p.b > 200) whiteLow = std::min(whiteLow, y);
      if (p.r > 200 && p.g > 200 && p.b < 80) {
        ++yellow;
        yellowHigh = std::max(yellowHigh, y);
        yellowLow = std::min(yellowLow, y);
      }
    }
  // This check has to stop the test: without a yellow pixel the extremes would still hold their
  // starting values and the differences below would mean nothing.
  ASSERT_GT(yellow, 100) << "the time lost its colour";
  EXPECT_GT(whiteLow - yellowHigh, 20.f) << "an empty line lies between the text and the time";
  // The two bounds ask for a time between about 18.5 and 48 units tall. A size of 130 taken as
  // pixels instead of a share would overshoot the upper one.
  EXPECT_GT(yellowHigh - yellowLow, 24.f * 0.7f * 1.1f) << "the time is drawn larger than the text";
  EXPECT_LT(yellowHigh - yellowLow, 24.f * 2.f) << "the size is a share of the label's";
}

TEST_F(DrawTest, CardFacesAreRedOrBlackAndTheBackIsPatterned) {
  struct Case {
    const char* sprite;
    bool red;
  };
  const Case cases[] = {{"card:heart-ace", true}, {"card:diamond-ten", true},
                        {"card:spade-king", false}, {"card:club-two", false}};
  float x = -450.f;
  for (const Case& c : cases) {
    // Turned over, as a face is shown.
    Panel(*root_, {x, 0.f}, {70.f, 100.f}, Color::White(), c.sprite).SetLocalEulerAngles({0.f, 180.f, 0.f});
    x += 150.f;
  }
  Panel(*root_, {300.f, 0.f}, {70.f, 100.f}, Color::White(), "card:back");
  Draw();
  x = -450.f;
  for (const Case& c : cases) {
    int red = 0;
    int dark = 0;
    // The scan stops 5 units short of each edge of the 70 by 100 card, so the black canvas around
    // the card is not counted as dark ink.
    for (float y = -45.f; y < 45.f; y += 1.f)
      for (float dx = -30.f; dx < 30.f; dx += 1.f) {
        const Rgba p = At({x + dx, y});
        red += p.r > 150 && p.g < 90 && p.b < 90;
        dark += p.r < 80 && p.g < 80 && p.b < 80;
      }
    if (c.red) {
      EXPECT_GT(red, 200) << c.sprite;
      EXPECT_EQ(dark, 0) << c.sprite;
    } else {
      EXPECT_GT(dark, 200) << c.sprite;
      EXPECT_EQ(red, 0) << c.sprite;
    }
    x += 150.f;
  }
  const Rgba back = At({300.f, 0.f});
  EXPECT_GT(back.r, back.g + 60) << "the back is deep red";
}

// A card is given its face before it turns over (about the vertical axis, to 180 degrees):
// until it is past the edge, the player sees its back, so nobody sees a hand not shown yet.
TEST_F(DrawTest, ACardFaceShowsOnlyOnceTheCardHasTurnedOver) {
  struct Case {
    float turn;
    bool face;
  };
  // The face shows when the cosine of the turn is negative: 120 degrees gives -0.5 and the face,
  // 60 gives 0.5 and the back. 300 degrees is the same turn as -60, so the back shows again.
  const Case cases[] = {{0.f, false}, {60.f, false}, {120.f, true}, {180.f, true},
                        {-180.f, true}, {300.f, false}};
  float x = -500.f;
  for (const Case& c : cases) {
    Panel(*root_, {x, 0.f}, {70.f, 100.f}, Color::White(), "card:heart-ace")
        .SetLocalEulerAngles({0.f, c.turn, 0.f});
    x += 200.f;
  }
  Draw();
  x = -500.f;
  for (const Case& c : cases) {
    // The middle of a face is white paper or its red heart; of the back, the dark lattice.
    const Rgba middle = At({x, 5.f});
    int paper = 0;
    // Blue above 200 means white paper, as neither the red heart nor the dark back reaches it. At
    // 60 and 120 degrees the card is 70 x 0.5 = 35 wide, 17.5 to each side of its centre, so a
    // column 10 units to the right is still on it.
    for (float y = -30.f; y < 30.f; y += 1.f) paper += At({x + 10.f, y}).b > 200;
    EXPECT_EQ(paper > 10, c.face) << "turned " << c.turn << ": " << middle.r << "," << middle.g << "," << middle.b;
    x += 200.f;
  }
}

TEST_F(DrawTest, AnUnknownSpriteIsAPlainRectOfItsColour) {
  Panel(*root_, {0.f, 0.f}, {100.f, 100.f}, Color::FromBytes(10, 200, 30), "ui:no-such-thing");
  Draw();
  // The sample lies 10 units inside two edges, near a corner, to show that the fill reaches that
  // far and is not just a mark in the middle.
  ExpectNear(At({40.f, 40.f}), {10, 200, 30, 255}, 2, "the whole rect");
}

// A picture of two pixels, red on the left and blue on the right, as PNG bytes.
std::shared_ptr<Picture> TwoPixelPicture() {
  // RGBA32 means red, green, blue, alpha in memory order whatever the machine's byte order, so the
  // bytes can be copied straight in. With a single row the surface's pitch plays no part.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
  auto* p = static_cast<Uint8*>(s->pixels);
  const Uint8 bytes[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::copy(bytes, bytes + 8, p);
  // A stream over fixed memory cannot grow, so the buffer has to be larger than the encoded file
  // from the start.
  std::vector<std::uint8_t> png(4096);
  SDL_RWops* rw = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
  // The last argument 0 keeps the stream open after saving, because its position then tells how
  // many bytes were written and where to cut the buffer.
  EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0) << IMG_GetError();
  png.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  auto picture = std::make_shared<Picture>();
  picture->name = "two.png";
  picture->bytes = std::move(png);
  return picture;
}

TEST_F(DrawTest, PicturesDecodeScrollAndBadBytesDrawNothing) {
  Image& plain = *Panel(*root_, {-300.f, 0.f}, {100.f, 50.f}, Color::White()).GetComponent<Image>();
  plain.picture = TwoPixelPicture();
  plain.sprite = "card:back";  // the picture wins
  Image& scrolled = *Panel(*root_, {0.f, 0.f}, {100.f, 50.f}, Color::White()).GetComponent<Image>();
  // Both images share one picture, so the scroll has to belong to the image: the first must stay
  // unshifted.
  scrolled.picture = plain.picture;
  scrolled.textureOffset = {0.5f, 0.f};
  Image& broken = *Panel(*root_, {300.f, 0.f}, {100.f, 50.f}, Color::White()).GetComponent<Image>();
  auto garbage = std::make_shared<Picture>();
  // The bytes begin like a PNG and then break off, so decoding has to fail.
  garbage->bytes = {0x89, 'P', 'N', 'G', 1, 2, 3};
  broken.picture = garbage;
  Draw();
  // The samples stand 30 units to each side of the seam between the two stretched pixels, where
  // the colours may mix.
  EXPECT_GT(At({-330.f, 0.f}).r, 200);
  EXPECT_GT(At({-270.f, 0.f}).b, 200);
  EXPECT_GT(At({-30.f, 0.f}).b, 200) << "half a turn of scroll shows the right half on the left";
  EXPECT_GT(At({30.f, 0.f}).r, 200) << "and wraps the left half round";
  ExpectNear(At({300.f, 0.f}), kBlack, 0, "a picture that does not decode");
}

TEST_F(DrawTest, SpritesAndTextsArePaintedOnceForAnUnchangedTree) {
  Panel(*root_, {0.f, 0.f}, {100.f, 100.f}, Color::White(), "card:heart-ace");
  ViewElement& counter = root_->CreateChild("counter");
  counter.SetSize({200.f, 40.f});
  Label& label = counter.AddComponent<Label>();
  Draw();
  const std::size_t sprites = view_->Sprites().CachedSprites();
  // A counter that changes every frame lets go of the texts it no longer shows.
  for (int frame = 0; frame < 1000; ++frame) {
    label.text = std::to_string(frame);
    Draw();
  }
  EXPECT_EQ(view_->Sprites().CachedSprites(), sprites);
  // A thousand different texts have been drawn by now, so staying under 400 shows that old ones
  // are dropped, without fixing when.
  EXPECT_LT(view_->Texts().CachedTexts(), 400u);
}

}  // namespace
}  // namespace kp::test

namespace kp::test {
namespace {

// Large sprites take a road of their own (clear sides skipped, covered middles copied); what
// comes out must be what a plain blend gives. A tint a hair under full opacity takes the
// plain road, so the two halves of the canvas can be compared pixel for pixel.
TEST_F(DrawTest, LargeSpritesDrawTheSameByBandsAsByBlending) {
  for (const char* sprite : {"table:rail", "table:felt", "ui:panel", "ui:seat", "badge:win"}) {
    root_ = ViewElement::CreateRoot(engine_, "root");
    const Color under = Color::FromBytes(40, 90, 160);
    Panel(*root_, {0.f, 0.f}, {1280.f, 720.f}, under);
    Panel(*root_, {-320.f, 0.f}, {600.f, 300.f}, Color::White(), sprite);
    Panel(*root_, {320.f, 0.f}, {600.f, 300.f}, Color::White().WithAlpha(254.f / 255.f), sprite);
    Draw();
    int differing = 0;
    for (float y = -150.f; y < 150.f; y += 1.f)
      for (float x = -300.f; x < 300.f; x += 1.f) {
        // The sprites' centres are 640 apart, so x - 320 and x + 320 are the same point of the
        // sprite on either side. A difference of up to 3 is accepted, as the tint of 254/255
        // itself shifts a channel slightly.
        const Rgba a = At({x - 320.f, y});
        const Rgba b = At({x + 320.f, y});
        differing += std::abs(a.r - b.r) > 3 || std::abs(a.g - b.g) > 3 || std::abs(a.b - b.b) > 3;
      }
    EXPECT_EQ(differing, 0) << sprite;
    // Two guards keep the comparison meaningful: the sprite must really have bands, and something
    // must have been drawn, since two empty halves would be equal too.
    EXPECT_FALSE(view_->Sprites().Get(sprite, 600, 300)->bands.empty()) << sprite << " took the plain road";
    EXPECT_GT(Differing({-320.f, 0.f}, {600.f, 300.f}, {40, 90, 160, 255}), 1000) << sprite << " was drawn";
  }
}

}  // namespace
}  // namespace kp::test


namespace kp::test {
namespace {

TEST_F(DrawTest, ControlsWithoutPicturesOfTheirOwnShowTheirState) {
  // These elements get no Image, so whatever appears in their place is drawn for the control
  // itself.
  auto control = [this](Vec2 at, Vec2 size) -> ViewElement& {
    ViewElement& e = root_->CreateChild("control");
    e.SetLocalPosition({at.x, at.y, 0.f});
    e.SetSize(size);
    return e;
  };
  control({-400.f, 0.f}, {200.f, 50.f}).AddComponent<Toggle>();
  control({-150.f, 0.f}, {200.f, 50.f}).AddComponent<Toggle>().SetIsOn(true);
  control({150.f, 0.f}, {200.f, 20.f}).AddComponent<Slider>().SetValue(0.5f);
  control({450.f, 100.f}, {200.f, 40.f}).AddComponent<InputField>().SetText("typed");
  control({450.f, 0.f}, {200.f, 40.f}).AddComponent<InputField>().placeholder = "Type a message";
  control({450.f, -100.f}, {200.f, 40.f}).AddComponent<InputField>();
  Draw();
  // The check mark is recognised by its colour: green has to lead both red and blue by more than
  // 40, which white, grey and black do not. The scan covers a toggle's whole 200 by 50 box.
  auto greens = [this](Vec2 centre) {
    int n = 0;
    for (float y = -25.f; y < 25.f; y += 1.f)
      for (float x = -100.f; x < 100.f; x += 1.f) {
        const Rgba p = At({centre.x + x, centre.y + y});
        n += p.g > p.r + 40 && p.g > p.b + 40;
      }
    return n;
  };
  EXPECT_EQ(greens({-400.f, 0.f}), 0) << "a toggle that is off shows no check";
  EXPECT_GT(greens({-150.f, 0.f}), 20) << "a toggle that is on shows its check";
  // The slider runs from 50 to 250, so a value of 0.5 puts the change of colour at 150. The
  // samples lie 60 units to each side of it.
  const Rgba filled = At({90.f, 0.f});
  const Rgba empty = At({210.f, 0.f});
  EXPECT_GT(filled.r, 200);
  EXPECT_LT(filled.b, 120) << "gold up to the value";
  EXPECT_LT(empty.r, 120) << "grey past it";
  EXPECT_GT(Differing({450.f, 100.f}, {200.f, 40.f}, kBlack), 40) << "a field's text";
  EXPECT_GT(Differing({450.f, 0.f}, {200.f, 40.f}, kBlack), 40) << "an empty field's placeholder";
  EXPECT_EQ(Differing({450.f, -100.f}, {200.f, 40.f}, kBlack), 0) << "a field with neither";
}

}  // namespace
}  // namespace kp::test
