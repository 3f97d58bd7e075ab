/*
 * Steps an engine frame by frame and checks what the toast shows at chosen moments: its fades, its
 * queue, its wrapping and its place among the other elements. Time moves only when a test steps
 * the engine, so each moment is the sum of the Advance calls before it. A toast with code 2 lasts
 * 2.4 s in all and one with code 3 lasts 3.9 s, both counting the two fades. The last two tests
 * create a WindowToast directly to try both orders of destruction between it and its root.
 */
#include <gtest/gtest.h>

#include "WindowServicesFixture.h"
#include "platform/desktop/WindowToast.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"

namespace kp::test {
namespace {

struct DurationCase {
  int durationCode;
  // The two times bracket the end: code 2 ends at 0.2 + 2 + 0.2 = 2.4 s, so it is checked at 2.3
  // and 2.5. Code 0 is expected to last as long as code 2.
  float lastShownAt;  // still on screen (fading out at most)
  float goneAt;
};

// WindowServicesTest is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ToastDurationTest : public WindowServicesTest,
                          public testing::WithParamInterface<DurationCase> {};

TEST_P(ToastDurationTest, FadesInStaysForItsCodeAndFadesOut) {
  const DurationCase& c = GetParam();
  services.toast->Show("Table is full", c.durationCode);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"Table is full"});

  Advance(0.1f);
  EXPECT_GT(ToastAlpha(), 0.f);
  EXPECT_LT(ToastAlpha(), 1.f) << "fading in";
  Advance(0.5f);
  EXPECT_FLOAT_EQ(ToastAlpha(), 1.f);
  // 0.1 s and 0.5 s have passed by now, hence the 0.6.
  Advance(c.lastShownAt - 0.6f);
  EXPECT_TRUE(ToastVisible()) << "at " << c.lastShownAt << " s";
  Advance(c.goneAt - c.lastShownAt);
  EXPECT_FALSE(ToastVisible()) << "at " << c.goneAt << " s";
  // Being transparent is not enough: the element itself must be switched off once the fade ends.
  EXPECT_FALSE(Toast().ActiveSelf());
}

// Fading in and out take 0.2 s each around the stay of 2 s or 3.5 s.
INSTANTIATE_TEST_SUITE_P(Codes, ToastDurationTest,
                         testing::Values(DurationCase{2, 2.3f, 2.5f}, DurationCase{3, 3.8f, 4.0f},
                                         DurationCase{0, 2.3f, 2.5f}));

TEST_F(WindowServicesTest, QueuedToastsFollowOneAnotherInOrder) {
  services.toast->Show("first", 3);
  services.toast->Show("second", 2);
  services.toast->Show("third", 2);

  Advance(3.0f);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"first"});
  // Now at 4.2 s: "first" ended at 3.9 and "second" has finished fading in.
  Advance(1.2f);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"second"});
  EXPECT_TRUE(ToastVisible());
  // Now at 6.6 s: "second" ended at 3.9 + 2.4 = 6.3. "third" runs until 8.7, so the next step, to
  // 9.1 s, finds nothing.
  Advance(2.4f);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"third"});
  Advance(2.5f);
  EXPECT_FALSE(ToastVisible());

  // The toast is free again: a new one shows at once.
  services.toast->Show("fourth", 2);
  Advance(0.5f);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"fourth"});
  EXPECT_TRUE(ToastVisible());
}

TEST_F(WindowServicesTest, ToastKeepsTimeWhileTheGameClockStandsStill) {
  // Advance still steps the engine, but scaled time stays at zero, so the toast has to count real
  // frame time to fade at all.
  engine.SetTimeScale(0.f);
  services.toast->Show("Paused", 2);
  Advance(1.f);
  EXPECT_FLOAT_EQ(ToastAlpha(), 1.f);
  Advance(1.5f);
  EXPECT_FALSE(ToastVisible());
}

TEST_F(WindowServicesTest, LongToastWrapsIntoLinesThatFitItsPanel) {
  const std::string message =
      "Notifications not accepted. You can turn them on later under your device settings.";
  services.toast->Show(message, 2);
  const std::vector<std::string> lines = ShownLines(Toast());
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const std::string& line : lines) {
    // A letter is taken as 0.6 of the font size, here 14.4 units. Counting bytes works because the
    // message is plain ASCII.
    EXPECT_LE(line.size() * 0.6f * 24, Toast().Size().x) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  // Joining the lines with single blanks must give the message back, so wrapping may drop nothing
  // but the blank at each break.
  EXPECT_EQ(joined, message);

  // A short one after it shows its one line only.
  Advance(2.5f);
  services.toast->Show("Done", 2);
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"Done"});
}

TEST_F(WindowServicesTest, EndlessMessageKeepsTheToastOnTheCanvas) {
  services.toast->Show(std::string(20000, 'x'), 2);
  EXPECT_LE(ShownLines(Toast()).size(), 4u);
  EXPECT_LE(Toast().Size().x, 1280.f);
  // Position is the centre of the panel, so half its height is added and taken away to reach the
  // canvas edges at 360 and -360.
  EXPECT_LE(Toast().Position().y + Toast().Size().y / 2, 360.f);
  EXPECT_GE(Toast().Position().y - Toast().Size().y / 2, -360.f);
}

TEST_F(WindowServicesTest, ToastLetsPressesThroughToTheSceneBelow) {
  ViewElement& scene = root->CreateChild("Scene");
  scene.SetAsFirstSibling();
  ViewElement& below = scene.CreateChild("Below");
  below.SetSize({1280.f, 720.f});
  below.AddComponent<Button>();
  InputRouter input([&] { return std::vector<ViewElement*>{root.get()}; });

  services.toast->Show("Hello", 3);
  // Well past the fade in, so the toast is fully opaque when the hit test looks through it.
  Advance(1.f);
  ASSERT_TRUE(ToastVisible());
  EXPECT_EQ(input.HitTest(Vec2{Toast().Position().x, Toast().Position().y}), &below);
}

TEST_F(WindowServicesTest, ToastKeepsTheLayerOverPersistentElementsAddedLater) {
  ViewElement& overlay = root->CreateChild("LoadingOverlay");
  // Makes sure the overlay really is on top first; otherwise the check after Show would prove
  // nothing.
  ASSERT_EQ(root->Children().back().get(), &overlay);
  services.toast->Show("Hello", 2);
  EXPECT_EQ(root->Children().back().get(), layer);
}

TEST(WindowToastTest, FallsBackToTheLogOnceItsLayerIsGone) {
  Engine engine;
  auto root = ViewElement::CreateRoot(engine, "Persistent");
  WindowToast toast(*root);
  // Destroys the elements while the toast object lives on. Show must then neither display the
  // message nor leave it waiting.
  root.reset();
  toast.Show("after the scenes ended", 2);
  EXPECT_FALSE(toast.IsShowing());
  EXPECT_EQ(toast.Waiting(), 0u);
}

TEST(WindowToastTest, DyingWhileShownEndsItsFadeQuietly) {
  Engine engine;
  auto root = ViewElement::CreateRoot(engine, "Persistent");
  {
    WindowToast toast(*root);
    toast.Show("one", 2);
    toast.Show("two", 2);
    // One frame gets the fade under way, so the toast is destroyed with one message on screen and
    // another in the queue.
    engine.Step(kFrame);
  }
  // 300 frames are 5 s, more than the 4.8 s both messages would have taken, so a fade left running
  // would be stepped here.
  for (int i = 0; i < 300; ++i) engine.Step(kFrame);
  EXPECT_EQ(root->Find("Toast"), nullptr);
}

}  // namespace
}  // namespace kp::test
