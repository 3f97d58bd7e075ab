// The timing of the lobby's self-running effects, on a manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "lobby/MenuEffects.h"
#include "platform/core/Engine.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp {
namespace {

// Steps an engine by hand in frames of a fiftieth of a second and reads an effect's label after
// each. No real time passes, so the expected texts follow from the number of frames alone.
constexpr float kFrame = 0.02f;

class MenuEffectsTest : public testing::Test {
 protected:
  ViewElement& LabelledNode(const std::string& text) {
    ViewElement& e = root->CreateChild("e");
    e.AddComponent<Label>().text = text;
    return e;
  }
  // The label's text after each frame, for `seconds` of frames.
  std::vector<std::string> Watch(const Label& label, double seconds) {
    std::vector<std::string> seen;
    // Adding a half rounds to the nearest frame count, so a quotient just below a whole number
    // does not lose a frame.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
      engine.Step(kFrame);
      // Repeats are folded together, so the result lists changes. The first frame's text is always
      // in it.
      if (seen.empty() || seen.back() != label.text) seen.push_back(label.text);
    }
    return seen;
  }

  Engine engine;
  // Declared after the engine it is built on, so it is also destroyed before it.
  std::unique_ptr<ViewElement> root = ViewElement::CreateRoot(engine, "root");
};

TEST_F(MenuEffectsTest, TheTypewriterRevealsACharacterATenthHoldsFiveSecondsAndStartsAgain) {
  ViewElement& e = LabelledNode("abc");
  e.AddComponent<TextTyper>();
  const Label& label = *e.GetComponent<Label>();
  // The whole text is still there after the first frame; only then does it start again from
  // nothing.
  EXPECT_EQ(Watch(label, 0.5), (std::vector<std::string>{"abc", "", "a", "ab", "abc"}));
  // Whole for five seconds, then from none again.
  EXPECT_EQ(Watch(label, 4.9), std::vector<std::string>{"abc"});
  EXPECT_EQ(Watch(label, 0.5), (std::vector<std::string>{"abc", "", "a", "ab"}));
}

TEST_F(MenuEffectsTest, TheVariationTextCyclesItsDotsEveryFifthOfASecond) {
  ViewElement& e = LabelledNode("");
  SelectVariationText& text = e.AddComponent<SelectVariationText>();
  std::vector<std::string> steps{e.GetComponent<Label>()->text};
  for (int i = 0; i < 6; ++i) {
    // Ten frames of 0.02 s make one step of 0.2 s.
    for (int f = 0; f < 10; ++f) engine.Step(kFrame);
    steps.push_back(e.GetComponent<Label>()->text);
  }
  // The cycle has five steps, not four: the text without dots comes both last and first, so it
  // stands for two steps.
  EXPECT_EQ(steps, (std::vector<std::string>{"Selecting a Variation", "Selecting a Variation.",
                                             "Selecting a Variation..", "Selecting a Variation...",
                                             "Selecting a Variation", "Selecting a Variation",
                                             "Selecting a Variation."}));
  EXPECT_EQ(text.varNum, 2);
}

TEST_F(MenuEffectsTest, ATipIsDrawnAnewEachTimeItShows) {
  ViewElement& e = LabelledNode("");
  GenerateRandomTips& tips = e.AddComponent<GenerateRandomTips>();
  std::set<std::string> seen;
  // The drawn set must match the full list, so there have to be enough rounds to hit each tip. A
  // much longer list would need more.
  for (int i = 0; i < 60; ++i) {
    e.SetActive(false);
    e.SetActive(true);
    seen.insert(e.GetComponent<Label>()->text);
  }
  EXPECT_EQ(seen, std::set<std::string>(tips.tipMessages.begin(), tips.tipMessages.end()));
}

}  // namespace
}  // namespace kp
