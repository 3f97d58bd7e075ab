// Where elements lie on the canvas, and which one a press reaches.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp {
namespace {

TEST(CanvasGeometry, HitTestsFollowPositionScaleRotationAndPivot) {
  struct Case {
    const char* what;
    Vec2 position;
    Vec2 size;
    Vec2 pivot;
    float scale;
    float turn;
    Vec2 point;
    bool inside;
  };
  // The answers follow from the half sizes. Scaled by 2, a width of 40 reaches 40 units from the
  // centre, so 39 is inside. Turned by 90 degrees, 100 by 10 reaches 5 units sideways and 50
  // upwards, so (0, 45) is in and (45, 0) out. With pivot (0, 0) the position is the bottom left
  // corner, so (30, 15) is in, though a centred rect would end at (20, 10).
  const Case cases[] = {
      {"centre", {100.f, 50.f}, {40.f, 20.f}, {0.5f, 0.5f}, 1.f, 0.f, {100.f, 50.f}, true},
      {"right edge inside", {100.f, 50.f}, {40.f, 20.f}, {0.5f, 0.5f}, 1.f, 0.f, {119.f, 50.f}, true},
      {"past the right edge", {100.f, 50.f}, {40.f, 20.f}, {0.5f, 0.5f}, 1.f, 0.f, {121.f, 50.f}, false},
      {"scaled twice", {0.f, 0.f}, {40.f, 20.f}, {0.5f, 0.5f}, 2.f, 0.f, {39.f, 0.f}, true},
      {"scale 0 holds nothing", {0.f, 0.f}, {40.f, 20.f}, {0.5f, 0.5f}, 0.f, 0.f, {0.f, 0.f}, false},
      {"turned upright", {0.f, 0.f}, {100.f, 10.f}, {0.5f, 0.5f}, 1.f, 90.f, {0.f, 45.f}, true},
      {"turned away", {0.f, 0.f}, {100.f, 10.f}, {0.5f, 0.5f}, 1.f, 90.f, {45.f, 0.f}, false},
      {"pivot at the bottom left", {0.f, 0.f}, {40.f, 20.f}, {0.f, 0.f}, 1.f, 0.f, {30.f, 15.f}, true},
      {"pivot at the bottom left, below", {0.f, 0.f}, {40.f, 20.f}, {0.f, 0.f}, 1.f, 0.f, {10.f, -5.f}, false},
      {"mirrored", {0.f, 0.f}, {40.f, 20.f}, {0.5f, 0.5f}, -1.f, 0.f, {15.f, 5.f}, true},
  };
  Engine engine;
  for (const Case& c : cases) {
    auto root = ViewElement::CreateRoot(engine, "root");
    ViewElement& e = root->CreateChild("e");
    e.SetLocalPosition({c.position.x, c.position.y, 0.f});
    e.SetSize(c.size);
    e.SetPivot(c.pivot);
    // A scale of 0 leaves no area, so the rect must not hold even its own position. A scale of -1
    // swaps the corners about, which must not turn inside into outside.
    e.SetLocalScale(c.scale);
    e.SetLocalEulerAngles({0.f, 0.f, c.turn});
    EXPECT_EQ(Contains(e, c.point), c.inside) << c.what;
  }
}

TEST(CanvasGeometry, ParentsMoveAndTurnTheirChildrenAndFlipsNarrow) {
  Engine engine;
  auto root = ViewElement::CreateRoot(engine, "root");
  ViewElement& parent = root->CreateChild("parent");
  parent.SetLocalPosition({100.f, 0.f, 0.f});
  parent.SetLocalEulerAngles({0.f, 0.f, 90.f});
  ViewElement& child = parent.CreateChild("child");
  child.SetLocalPosition({50.f, 0.f, 0.f});
  child.SetSize({10.f, 10.f});
  const Quad q = WorldQuad(child);
  // Corners 0 and 2 are opposite, so their midpoint is the centre. The parent's turn of 90 degrees
  // takes the child's offset (50, 0) to (0, 50), and the parent's position then moves it to (100,
  // 50).
  const Vec2 centre = (q[0] + q[2]) * 0.5f;
  EXPECT_NEAR(centre.x, 100.f, 1e-3f);
  EXPECT_NEAR(centre.y, 50.f, 1e-3f);

  ViewElement& card = root->CreateChild("card");
  card.SetSize({60.f, 80.f});
  card.SetLocalEulerAngles({0.f, 60.f, 0.f});
  const Quad flipped = WorldQuad(card);
  EXPECT_NEAR(flipped[1].x - flipped[0].x, 30.f, 1e-3f) << "cos 60 of the width";
  EXPECT_NEAR(flipped[3].y - flipped[0].y, 80.f, 1e-3f);

  // The canvas has its origin in the middle and y upwards, the screen at the top left and y
  // downwards. So (12, -34) becomes (652, 394) on the screen and has to come back unchanged.
  EXPECT_EQ(CanvasToScreen({0.f, 0.f}), (Vec2{640.f, 360.f}));
  EXPECT_EQ(CanvasToScreen({-640.f, 360.f}), (Vec2{0.f, 0.f}));
  EXPECT_EQ(ScreenToCanvas(CanvasToScreen({12.f, -34.f})), (Vec2{12.f, -34.f}));
}

class InputRouting : public ::testing::Test {
 protected:
  // The function reads both pointers when it is called, so a test may replace the trees and keep
  // the router. The overlay comes second in the list and lies above the root.
  InputRouting() : root_(ViewElement::CreateRoot(engine_, "root")), overlay_(ViewElement::CreateRoot(engine_, "overlay")),
      input_([this] { return std::vector<ViewElement*>{root_.get(), overlay_.get()}; }) {}

  ViewElement& Rect(ViewElement& parent, const char* name, Vec2 at, Vec2 size) {
    ViewElement& e = parent.CreateChild(name);
    e.SetLocalPosition({at.x, at.y, 0.f});
    e.SetSize(size);
    return e;
  }
  // The listener keeps the pointer to the counter, so the counter must live for as long as a press
  // can reach the button.
  Button& ButtonAt(ViewElement& parent, const char* name, Vec2 at, int* clicks) {
    ViewElement& e = Rect(parent, name, at, {100.f, 50.f});
    e.AddComponent<Image>();
    Button& b = e.AddComponent<Button>();
    b.onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  void Tap(Vec2 p) {
    input_.PointerDown(p);
    input_.PointerUp(p);
  }

  // The engine is declared before the roots that are built on it, so it is destroyed after them.
  Engine engine_;
  std::unique_ptr<ViewElement> root_;
  std::unique_ptr<ViewElement> overlay_;
  InputRouter input_;
};

TEST_F(InputRouting, APressReachesOnlyTheTopmostUsableControl) {
  struct Case {
    const char* what;
    std::function<void(ViewElement& cover)> cover;  // changes the element over the button
    bool reachesButton;
  };
  const Case cases[] = {
      {"nothing over it", [](ViewElement& c) { c.SetActive(false); }, true},
      {"a picture over it", [](ViewElement&) {}, false},
      {"a picture that lets presses through",
       [](ViewElement& c) { c.GetComponent<Image>()->raycastTarget = false; }, true},
      {"a clear picture", [](ViewElement& c) { c.GetComponent<Image>()->color = Color::Clear(); }, true},
      {"a group that blocks no rays",
       [](ViewElement& c) { c.AddComponent<CanvasGroup>().blocksRaycasts = false; }, true},
  };
  for (const Case& c : cases) {
    root_ = ViewElement::CreateRoot(engine_, "root");
    overlay_ = ViewElement::CreateRoot(engine_, "overlay");
    int clicks = 0;
    ButtonAt(*root_, "button", {0.f, 0.f}, &clicks);
    ViewElement& cover = Rect(*overlay_, "cover", {0.f, 0.f}, {300.f, 300.f});
    cover.AddComponent<Image>();
    // The change is made after the Image is added because several cases fetch that Image. The tap
    // at (10, 10) lies inside both the cover and the button.
    c.cover(cover);
    Tap({10.f, 10.f});
    EXPECT_EQ(clicks, c.reachesButton ? 1 : 0) << c.what;
  }
}

TEST_F(InputRouting, HiddenAndUnusableButtonsTakeNoPress) {
  int below = 0;
  int hidden = 0;
  int unusable = 0;
  int grouped = 0;
  ButtonAt(*root_, "below", {0.f, 0.f}, &below);
  // Later siblings lie over earlier ones, so each button added at this place covers those before
  // it. Hiding one opens the way down; making one unusable does not.
  ButtonAt(*root_, "hidden", {0.f, 0.f}, &hidden).Owner().SetActive(false);
  Tap({0.f, 0.f});
  EXPECT_EQ(below, 1) << "a hidden button lets the press fall to the one below";
  EXPECT_EQ(hidden, 0);

  ButtonAt(*root_, "unusable", {0.f, 0.f}, &unusable).interactable = false;
  Tap({0.f, 0.f});
  EXPECT_EQ(unusable, 0);
  EXPECT_EQ(below, 1) << "an unusable button still covers what lies below";

  ViewElement& panel = Rect(*overlay_, "panel", {300.f, 0.f}, {200.f, 200.f});
  panel.AddComponent<CanvasGroup>().interactable = false;
  // This button stays interactable itself and loses the press through the group on its parent. Its
  // position counts from the panel, so it lies at (300, 0) on the canvas.
  ButtonAt(panel, "grouped", {0.f, 0.f}, &grouped);
  Tap({300.f, 0.f});
  EXPECT_EQ(grouped, 0) << "a group that is not interactable";
}

TEST_F(InputRouting, AButtonClicksOnlyWhenReleasedOverIt) {
  int clicks = 0;
  ButtonAt(*root_, "button", {0.f, 0.f}, &clicks);
  input_.PointerDown({0.f, 0.f});
  EXPECT_NE(input_.Pressed(), nullptr);
  // The release far from the button must do two things: give no click, and still clear the pressed
  // element.
  input_.PointerUp({400.f, 0.f});
  EXPECT_EQ(clicks, 0) << "dragged off before release";
  EXPECT_EQ(input_.Pressed(), nullptr);
  Tap({40.f, 20.f});
  EXPECT_EQ(clicks, 1);
  // A child label of the button passes the press to it.
  Rect(*root_->Find("button"), "label", {0.f, 0.f}, {100.f, 50.f}).AddComponent<Image>();
  Tap({0.f, 0.f});
  EXPECT_EQ(clicks, 2);
}

TEST_F(InputRouting, TogglesFlipSlidersFollowAndFieldsTakeTheKeyboard) {
  ViewElement& t = Rect(*root_, "toggle", {-300.f, 0.f}, {100.f, 50.f});
  Toggle& toggle = t.AddComponent<Toggle>();
  ViewElement& s = Rect(*root_, "slider", {0.f, 0.f}, {200.f, 20.f});
  Slider& slider = s.AddComponent<Slider>();
  slider.SetMaxValue(10.f);
  ViewElement& f = Rect(*root_, "field", {300.f, 0.f}, {200.f, 40.f});
  InputField& field = f.AddComponent<InputField>();
  std::string submitted;
  field.onSubmit.AddListener([&](const std::string& text) { submitted = text; });

  input_.PointerDown({-300.f, 0.f});
  EXPECT_TRUE(toggle.IsOn());
  input_.PointerUp({-300.f, 0.f});
  EXPECT_TRUE(toggle.IsOn()) << "the release does not flip it back";

  input_.PointerDown({-50.f, 0.f});
  // The slider spans -100 to 100, so -50 is a quarter of the way: 0.25 x 10 = 2.5.
  EXPECT_NEAR(slider.Value(), 2.5f, 1e-3f);
  // The slider follows the pointer that pressed it, even far outside its box, until the release.
  input_.PointerMove({500.f, 0.f});
  EXPECT_NEAR(slider.Value(), 10.f, 1e-3f) << "clamped to its end";
  input_.PointerUp({500.f, 0.f});
  input_.PointerMove({-100.f, 0.f});
  EXPECT_NEAR(slider.Value(), 10.f, 1e-3f) << "released, it no longer follows";

  input_.Text("lost");
  EXPECT_EQ(field.Text(), "") << "no field has the focus yet";
  Tap({300.f, 0.f});
  EXPECT_EQ(input_.Focused(), &field);
  // The last letter takes two bytes in UTF-8, and removing just one of them would leave a broken
  // character behind.
  input_.Text("Namast\xC3\xA9");
  input_.Backspace();
  EXPECT_EQ(field.Text(), "Namast") << "backspace takes a whole character";
  input_.Enter();
  EXPECT_EQ(submitted, "Namast");
  Tap({-600.f, 300.f});
  EXPECT_EQ(input_.Focused(), nullptr) << "a press elsewhere takes the focus away";
}

TEST(EraseLastCharacter, TakesWholeCharacters) {
  struct Case {
    std::string text;
    std::string left;
  };
  // The texts end in characters of one to four bytes: a plain letter, then C3 A9, E0 A4 95 and F0
  // 9F 98 80. One call has to take the lead byte together with all its following bytes, and an
  // empty text has to stay empty.
  const Case cases[] = {{"", ""}, {"a", ""}, {"ab", "a"}, {"a\xC3\xA9", "a"},
                        {"\xE0\xA4\x95", ""}, {"x\xF0\x9F\x98\x80", "x"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    EraseLastCharacter(text);
    EXPECT_EQ(text, c.left) << c.text;
  }
}

}  // namespace
}  // namespace kp
