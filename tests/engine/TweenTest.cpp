/*
 * Checks that tweens and sequences hit their timing and end values, by stepping an engine frame by
 * frame and reading the animated properties or the values handed to callbacks. Tests that use the
 * fixture share its engine, root and child element; calls to Tweens register animations that Step
 * then advances, and RunOut steps until none is active. A StepUntil condition runs once before the
 * first frame and once after each, so several tests also sample values in it. At kFrame, 1/60 s, a
 * 1 s tween takes 60 frames and 61 samples.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Drive.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

using test::kFrame;
using test::StepFrames;
using test::StepUntil;

constexpr Ease kAllEases[] = {
    Ease::Linear,    Ease::InQuad,   Ease::OutQuad,  Ease::InOutQuad, Ease::InCubic,
    Ease::OutCubic,  Ease::InOutCubic, Ease::InQuint, Ease::OutQuint, Ease::InOutQuint,
    Ease::InSine,    Ease::OutSine,  Ease::InOutSine, Ease::InBack,   Ease::OutBack,
    Ease::InOutBack,
};

class TweenTest : public ::testing::Test {
 protected:
  // The order of the members matters: the root is built with the engine and the child from the
  // root, and destruction in reverse frees the tree while the engine still exists.
  Engine engine;
  std::unique_ptr<ViewElement> root = ViewElement::CreateRoot(engine, "root");
  ViewElement& el = root->CreateChild("el");

  // Runs until no tween is left, failing after maxFrames.
  int RunOut(int maxFrames = 2000, float dt = kFrame) {
    return StepUntil(engine, [&] { return Tweens::ActiveCount(engine) == 0; }, maxFrames, dt);
  }
};

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
  for (Ease e : kAllEases) {
    // The ends are compared exactly, since a tween that stops at 0.9999 would leave a property off
    // its target. Times outside 0 to 1 give the nearer end.
    EXPECT_EQ(Evaluate(e, 0.f), 0.f) << static_cast<int>(e);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f) << static_cast<int>(e);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
  }
  struct Mid {
    Ease ease;
    float t, want;
  };
  // Values from the curves' formulas: InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and OutQuint
  // at 0.5 is 1 - 0.5 to the fifth power, or 31/32.
  for (Mid m : {Mid{Ease::Linear, 0.25f, 0.25f}, Mid{Ease::InOutQuad, 0.5f, 0.5f},
                Mid{Ease::InOutQuad, 0.25f, 0.125f}, Mid{Ease::OutSine, 0.5f, std::sqrt(0.5f)},
                Mid{Ease::InOutSine, 0.5f, 0.5f}, Mid{Ease::OutQuint, 0.5f, 1.f - 1.f / 32.f},
                Mid{Ease::InOutBack, 0.5f, 0.5f}})
    EXPECT_NEAR(Evaluate(m.ease, m.t), m.want, 1e-5f) << static_cast<int>(m.ease);
  // The back eases leave the range, more so with a larger overshoot.
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.f);
  EXPECT_LT(Evaluate(Ease::InOutBack, 0.1f, 0.2f), 0.f);
  EXPECT_GT(Evaluate(Ease::InOutBack, 0.1f, 0.2f), Evaluate(Ease::InOutBack, 0.1f));
}

TEST_F(TweenTest, EveryEaseLandsOnTheExactEndValueAndCompletesOnce) {
  // 123.456 and the like have no exact float form, so adding an eased distance to the start could
  // miss the target by a rounding step; the comparison below allows none.
  const Vec3 to{123.456f, -7.89f, 0.3f};
  for (Ease e : kAllEases) {
    el.SetPosition({0.1f, 0.2f, 0.f});
    int completions = 0;
    Tweens::Move(el, to, 0.7f).SetEase(e).OnComplete([&] { ++completions; });
    const int frames = RunOut();
    EXPECT_EQ(frames, 42) << "0.7 s is 42 frames of 1/60 s";
    EXPECT_EQ(el.Position(), to) << static_cast<int>(e);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(TweenTest, EachPropertyTweenDrivesItsProperty) {
  Image& image = el.AddComponent<Image>();
  Label& label = el.AddComponent<Label>();
  CanvasGroup& group = el.AddComponent<CanvasGroup>();
  const Color gold{1.f, 0.8f, 0.1f, 0.6f};
  ViewElement& parent = root->CreateChild("parent");
  parent.SetSize({200.f, 100.f});
  ViewElement& anchored = parent.CreateChild("anchored");
  anchored.SetAnchor({0.f, 0.f});

  Tweens::MoveLocal(el, {3.f, 4.f, 0.f}, 0.3f);
  Tweens::MoveAnchored(anchored, {20.f, 10.f}, 0.3f);
  Tweens::Scale(el, 0.f, 0.5f).SetEase(Ease::OutBack);
  Tweens::Rotate(el, {0.f, 0.f, -180.f}, 0.5f);
  Tweens::Color(image, gold, 0.4f);
  Tweens::Fade(label, 0.25f, 0.4f);
  Tweens::Fade(group, 0.f, 0.4f);
  Tweens::TextureOffset(image, {0.f, -3.5f}, 0.5f).SetEase(Ease::InOutBack, 0.2f);
  RunOut();
  EXPECT_EQ(el.LocalPosition(), (Vec3{3.f, 4.f, 0.f}));
  EXPECT_EQ(anchored.AnchoredPosition(), (Vec2{20.f, 10.f}));
  // The anchor is the parent's corner, half its size away from the origin of the local space: -100
  // + 20 = -80 and -50 + 10 = -40.
  EXPECT_EQ(anchored.LocalPosition(), (Vec3{-80.f, -40.f, 0.f}));
  EXPECT_EQ(el.LocalScale(), (Vec3{0.f, 0.f, 0.f}));
  EXPECT_EQ(el.LocalEulerAngles().z, -180.f);
  EXPECT_EQ(image.color, gold);
  EXPECT_EQ(label.color.a, 0.25f);
  EXPECT_EQ(label.color.r, 1.f) << "a fade touches the alpha only";
  EXPECT_EQ(group.alpha, 0.f);
  EXPECT_EQ(image.textureOffset, (Vec2{0.f, -3.5f}));

  // A fill never leaves 0..1, even with an overshooting ease.
  float lowest = 1.f;
  image.fillAmount = 1.f;
  Tweens::Fill(image, 0.f, 0.5f).SetEase(Ease::InBack, 3.f);
  StepUntil(engine, [&] {
    lowest = std::min(lowest, image.fillAmount);
    return Tweens::ActiveCount(engine) == 0;
  }, 100);
  EXPECT_EQ(image.fillAmount, 0.f);
  EXPECT_GE(lowest, 0.f);
}

TEST_F(TweenTest, DelayWaitsTheExactFramesAndTakesTheStartValueAfterIt) {
  el.SetLocalPosition({0.f, 0.f, 0.f});
  Tweens::MoveLocal(el, {10.f, 0.f, 0.f}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
  StepFrames(engine, 10);
  el.SetLocalPosition({5.f, 0.f, 0.f});  // moved by someone else during the delay
  // This brings the count to 30 frames, the whole delay, with the value still where it was put.
  // The next 15 are half of the tween: 5 + (10 - 5) * 0.5 = 7.5. A start value taken at creation
  // would give 5 there.
  StepFrames(engine, 20);
  EXPECT_EQ(el.LocalPosition().x, 5.f);
  StepFrames(engine, 15);
  EXPECT_NEAR(el.LocalPosition().x, 7.5f, 1e-4f) << "halfway from where it was after the delay";
  StepFrames(engine, 15);
  EXPECT_EQ(el.LocalPosition().x, 10.f);
}

TEST_F(TweenTest, SequencesCarryLeftoverTimeToTheNextStep) {
  float a = 0.f, b = 0.f;
  std::vector<std::string> log;
  Sequence seq = Tweens::NewSequence(el);
  Tween first = Tweens::Value(el, 0.f, 1.f, 0.25f, [&](float v) { a = v; }).SetEase(Ease::Linear);
  seq.Append(first)
      .AppendCallback([&] { log.push_back("between"); })
      .Append(Tweens::Value(el, 0.f, 1.f, 0.25f, [&](float v) { b = v; }).SetEase(Ease::Linear)
                  .OnComplete([&] { log.push_back("b done"); }))
      .OnComplete([&] { log.push_back("sequence done"); });
  EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);
  // Three steps reach 0.3 s: the first tween ends at 0.25 s, the callback runs, and the second
  // tween gets the remaining 0.05 s, a fifth of its length, in the same frame.
  engine.Step(0.1f);
  engine.Step(0.1f);
  engine.Step(0.1f);
  EXPECT_EQ(a, 1.f);
  EXPECT_NEAR(b, 0.05f / 0.25f, 1e-5f) << "0.05 s left over by the first step";
  EXPECT_EQ(log, (std::vector<std::string>{"between"}));
  engine.Step(0.1f);
  engine.Step(0.1f);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(log, (std::vector<std::string>{"between", "b done", "sequence done"}));
  StepFrames(engine, 10);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_FALSE(first.IsActive()) << "steps end with their sequence";
  EXPECT_FALSE(seq.IsActive());
}

// A random timeline of linear steps, joins, inserts, intervals and callbacks, checked frame by
// frame against its plain arithmetic: every step on its value, every callback and completion in
// the first frame at or past its time, once. Times are whole frames, so every boundary is hit.
TEST_F(TweenTest, RandomSequencesFollowTheirTimelineFrameByFrame) {
  enum Op { kAppend, kJoin, kInsert, kInterval, kCallback };
  struct Step {
    // Kept as whole frames and multiplied by dt only when handed to the sequence, so the expected
    // values come from integer arithmetic.
    int start = 0, delay = 0, length = 0;  // frames; the value moves from start + delay
    int loops = 1;                         // restarting
    bool callback = false;
    // Stays -1 until the tween first writes a value, which is how the checks see that a delay is
    // kept.
    float value = -1.f;
    int doneFrame = -1;
    int calls = 0;
  };
  // 1/16 s adds up exactly in binary and 1/60 s does not, so the second pass also checks
  // boundaries reached with rounding error.
  for (float dt : {1.f / 16.f, 1.f / 60.f}) {
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
      std::vector<Step> steps;
      steps.reserve(16);  // never moves: the callbacks point into it
      // The callbacks capture this by reference, and the loop below counts with it, so each one
      // records the frame in which it ran.
      int frame = 0, seqDone = -1;
      int length = 0, lastStart = 0;  // the timeline as the sequence builds it
      Sequence seq = Tweens::NewSequence(el);
      for (int n = 3 + random() % 8; n > 0; --n) {
        const Op op = static_cast<Op>(random() % 5);
        const int frames = 1 + random() % 20;
        if (op == kInterval) {
          length += frames;
          seq.AppendInterval(frames * dt);
          continue;
        }
        Step& st = steps.emplace_back();
        if (op == kCallback) {
          st.callback = true;
          st.start = length;
          seq.AppendCallback([&st, &frame] { ++st.calls, st.doneFrame = frame; });
          continue;
        }
        st.length = frames;
        st.delay = random() % 3 == 0 ? static_cast<int>(random() % 10) : 0;
        st.loops = random() % 3 == 0 ? 2 + static_cast<int>(random() % 3) : 1;
        // An append starts at the current end, a join together with the latest appended or
        // inserted tween (at 0 if there is none), and an insert at a time from 0 to 29 frames,
        // which may lie past the end.
        st.start = op == kAppend ? length : op == kJoin ? lastStart : static_cast<int>(random() % 30);
        if (op != kJoin) lastStart = st.start;
        // The end moves only if the step outlasts it: start 5, delay 3 and two loops of 4 frames
        // end at 5 + 3 + 8 = 16. The delay is counted once, not per loop.
        length = std::max(length, st.start + st.delay + st.length * st.loops);
        Tween t = Tweens::Value(el, 0.f, 1.f, st.length * dt, [&st](float v) { st.value = v; })
                      .SetEase(Ease::Linear)
                      .SetDelay(st.delay * dt)
                      .SetLoops(st.loops)
                      .OnComplete([&st, &frame] { ++st.calls, st.doneFrame = frame; });
        if (op == kAppend) seq.Append(t);
        if (op == kJoin) seq.Join(t);
        if (op == kInsert) seq.Insert(st.start * dt, t);
      }
      seq.OnComplete([&] { seqDone = frame; });
      // Two frames more than needed, so a callback that ran again would raise its count.
      for (frame = 1; frame <= length + 2; ++frame) {
        engine.Step(dt);
        for (const Step& st : steps) {
          if (st.callback) continue;
          const int from = st.start + st.delay;
          // From frame 8 with two loops of 4: -1 before 8, 3/4 in frame 11, 0 again in frame 12 as
          // the second loop begins, and 1 from frame 16 on.
          const float want = frame < from ? -1.f
                             : frame >= from + st.length * st.loops
                                 ? 1.f
                                 : static_cast<float>((frame - from) % st.length) / st.length;
          ASSERT_NEAR(st.value, want, 1e-4f) << "dt " << dt << " round " << round << " frame "
                                             << frame << " step at " << st.start;
        }
      }
      for (const Step& st : steps) {
        EXPECT_EQ(st.calls, 1) << "dt " << dt << " round " << round;
        // Something due at time 0 runs in frame 1, the first one stepped, hence the lower limit of
        // 1.
        EXPECT_EQ(st.doneFrame, std::max(st.start + st.delay + st.length * st.loops, 1))
            << "dt " << dt << " round " << round << " step at " << st.start
            << (st.callback ? " (callback)" : "");
      }
      EXPECT_EQ(seqDone, std::max(length, 1)) << "dt " << dt << " round " << round;
    }
  }
}

TEST_F(TweenTest, JoinInsertIntervalAndTheOrderOfAnimationsOnOneProperty) {
  // Flying mark: grows while it moves, then a pause, then shrinks; the last step on a property
  // wins, and a step that starts later starts from where the earlier one ended.
  ViewElement& mark = root->CreateChild("userSideShowGO");
  mark.SetLocalScale(0.f);
  std::vector<std::string> log;
  // Timeline in seconds: move 0 to 1, grow 0 to 0.5, pause to 1.5, shrink 1.5 to 2. The inserted
  // move also ends at 1.5 + 0.5 = 2, so the inserts do not lengthen the sequence.
  Sequence seq = Tweens::NewSequence(mark);
  seq.Append(Tweens::MoveLocal(mark, {100.f, 0.f, 0.f}, 1.f).SetEase(Ease::InOutQuad))
      .Join(Tweens::Scale(mark, 1.f, 0.5f))
      .AppendInterval(0.5f)
      .Append(Tweens::Scale(mark, 0.f, 0.5f))
      .InsertCallback(0.25f, [&] { log.push_back("quarter"); })
      .Insert(1.5f, Tweens::MoveLocal(mark, {100.f, 50.f, 0.f}, 0.5f));
  EXPECT_FLOAT_EQ(seq.Duration(), 2.f);
  StepFrames(engine, 30);
  EXPECT_EQ(mark.LocalScale().x, 1.f);
  EXPECT_LT(mark.LocalPosition().x, 100.f);
  EXPECT_EQ(log, (std::vector<std::string>{"quarter"}));
  // Frame 89 is the last before 1.5 s, so neither the shrinking nor the second move has begun.
  StepFrames(engine, 59);
  EXPECT_EQ(mark.LocalPosition(), (Vec3{100.f, 0.f, 0.f}));
  EXPECT_EQ(mark.LocalScale().x, 1.f);
  RunOut();
  EXPECT_EQ(mark.LocalScale().x, 0.f);
  EXPECT_EQ(mark.LocalPosition(), (Vec3{100.f, 50.f, 0.f}));
  EXPECT_EQ(log.size(), 1u);
}

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float end;          // where a 0 -> 10 tween ends
  int completions;
  // After 1.25 loops of 0 -> 10: a restart is at 2.5, a yoyo on its way back at 10 - 2.5 = 7.5,
  // and an incremental loop, which starts where the last one ended, at 10 + 2.5 = 12.5.
  float second;       // a quarter into the second loop, eased linearly
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, EndExactlyAndCompleteOnce) {
  const LoopCase c = GetParam();
  float value = -1.f;
  int completions = 0;
  std::vector<float> atLoopEnds;
  Tweens::Value(el, 0.f, 10.f, 0.5f, [&](float v) { value = v; })
      .SetEase(Ease::OutBack)
      .SetLoops(c.loops, c.type)
      .OnComplete([&] { ++completions; });
  RunOut();
  // OutBack runs past the target on the way, so this shows that the last value is the exact end: 0
  // for an even yoyo, 3 * 10 = 30 for three incremental loops.
  EXPECT_EQ(value, c.end) << c.name;
  EXPECT_EQ(completions, c.completions) << c.name;

  Tweens::Value(el, 0.f, 10.f, 0.5f, [&](float v) { value = v; })
      .SetEase(Ease::Linear)
      .SetLoops(c.loops, c.type);
  StepFrames(engine, 5, 0.125f);  // 1.25 loops
  EXPECT_NEAR(value, c.second, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoops,
    ::testing::Values(LoopCase{"restart", 3, LoopType::Restart, 10.f, 1, 2.5f},
                      LoopCase{"yoyo even", 2, LoopType::Yoyo, 0.f, 1, 7.5f},
                      LoopCase{"yoyo odd", 3, LoopType::Yoyo, 10.f, 1, 7.5f},
                      LoopCase{"incremental", 3, LoopType::Incremental, 30.f, 1, 12.5f}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may not contain spaces, so they become underscores.
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(TweenTest, ForeverLoopsKeepTurningUntilKilled) {
  // Rotate and pulse: an additive turn repeated from where it ended, and a pulse there and back.
  int completions = 0;
  Tweens::RotateBy(el, {0.f, 0.f, -90.f}, 0.5f)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental)
      .OnComplete([&] { ++completions; });
  // The address of a local serves as a key that no other tween has; its value plays no part.
  Tweens::Scale(el, 1.2f, 0.25f).SetLoops(-1, LoopType::Yoyo).SetId(&completions);
  StepFrames(engine, 60 * 3);
  // Three seconds hold 6 turns of -90, and 12 pulses of 0.25 s, which leave the scale back at 1.
  EXPECT_NEAR(el.LocalEulerAngles().z, -540.f, 1e-3f);
  EXPECT_NEAR(el.LocalScale().x, 1.f, 1e-4f) << "an even number of pulses";
  EXPECT_EQ(Tweens::ActiveCount(engine), 2);
  EXPECT_TRUE(Tweens::IsTweening(engine, &completions));
  // The id picks out the pulse alone, so killing by element then finds just the rotation.
  EXPECT_EQ(Tweens::KillById(engine, &completions), 1);
  EXPECT_EQ(Tweens::Kill(el), 1);
  engine.Step(kFrame);
  EXPECT_EQ(Tweens::ActiveCount(engine), 0);
  EXPECT_EQ(completions, 0) << "killing is not completing";
}

TEST_F(TweenTest, ASequenceInsideASequenceRunsOnItsParentsTimeline) {
  // A card turn with its own little sequence (grow, then shrink), after a pause, in a deal.
  float turn = 0.f, grow = 1.f;
  std::vector<std::string> log;
  Sequence inner = Tweens::NewSequence(el);
  inner.Append(Tweens::Value(el, 1.f, 1.5f, 0.25f, [&](float v) { grow = v; }).SetEase(Ease::Linear))
      .AppendCallback([&] { log.push_back("grown at " + std::to_string(engine.FrameCount())); })
      .Append(Tweens::Value(el, 1.5f, 1.f, 0.25f, [&](float v) { grow = v; }))
      .OnComplete([&] { log.push_back("inner done at " + std::to_string(engine.FrameCount())); });
  Sequence outer = Tweens::NewSequence(el);
  // The inner sequence and the turn both start at 0.5 s. The growing ends at 0.75 s, frame 45, and
  // both sequences end at 1 s, frame 60, the inner reporting first.
  outer.AppendInterval(0.5f)
      .Append(inner)
      .Join(Tweens::Value(el, 0.f, 180.f, 0.5f, [&](float v) { turn = v; }))
      .OnComplete([&] { log.push_back("outer done at " + std::to_string(engine.FrameCount())); });
  EXPECT_FLOAT_EQ(outer.Duration(), 1.f);
  StepFrames(engine, 45);
  EXPECT_FLOAT_EQ(grow, 1.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"grown at 45"}));
  RunOut();
  EXPECT_EQ(grow, 1.f);
  EXPECT_EQ(turn, 180.f);
  EXPECT_EQ(log, (std::vector<std::string>{"grown at 45", "inner done at 60", "outer done at 60"}));
}

TEST_F(TweenTest, ALoopedSequenceReplaysItsStepsAndCallbacks) {
  float v = 0.f;
  int calls = 0, stepDone = 0, done = 0;
  Sequence seq = Tweens::NewSequence(el);
  seq.Append(Tweens::Value(el, 0.f, 1.f, 0.2f, [&](float x) { v = x; }).OnComplete([&] { ++stepDone; }))
      .AppendCallback([&] { ++calls; })
      .SetLoops(3, LoopType::Restart)
      .OnComplete([&] { ++done; });
  RunOut();
  // Three passes run the step, its completion and the callback three times; the sequence completes
  // once, after the last.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(stepDone, 3);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(v, 1.f);
}

struct ShakeCase {
  const char* name;
  bool fadeOut;
  bool snapping;
};

class TweenShakes : public TweenTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(TweenShakes, EveryShakeMovesAndReturnsExactlyToTheStart) {
  const ShakeCase c = GetParam();
  // Snapping comes before the fade here, the reverse of their order in the case.
  const Tweens::Shake s{10, 90.f, c.snapping, c.fadeOut};
  Tweens::SetRandomSeed(engine, 7);
  // The fractions matter: a shake that left a snapped offset or a rounded value behind would not
  // end on the start.
  el.SetPosition({10.25f, 20.5f, 0.f});
  el.SetLocalScale(1.f);
  el.SetLocalEulerAngles({0.f, 0.f, 15.f});
  ViewElement& parent = root->CreateChild("p");
  parent.SetSize({300.f, 300.f});
  ViewElement& anchored = parent.CreateChild("a");
  anchored.SetAnchoredPosition({-3.f, 4.f});
  const Vec3 position = el.Position();
  const Vec3 scale = el.LocalScale();
  const Vec3 euler = el.LocalEulerAngles();
  const Vec2 anchor = anchored.AnchoredPosition();

  Tweens::ShakePosition(el, 1.f, 5.f, s);
  Tweens::ShakeScale(el, 1.f, 1.f, s);
  Tweens::ShakeRotation(el, 1.f, 90.f, s);
  Tweens::ShakeAnchored(anchored, 0.5f, Vec2{8.f, 2.f}, s);
  bool moved = false;
  StepUntil(engine, [&] {
    moved = moved || el.Position() != position || el.LocalScale() != scale ||
            anchored.AnchoredPosition() != anchor;
    return Tweens::ActiveCount(engine) == 0;
  }, 200);
  EXPECT_TRUE(moved) << c.name;
  EXPECT_EQ(el.Position(), position) << c.name;
  EXPECT_EQ(el.LocalScale(), scale) << c.name;
  EXPECT_EQ(el.LocalEulerAngles(), euler) << c.name;
  EXPECT_EQ(anchored.AnchoredPosition(), anchor) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shakes, TweenShakes,
                         ::testing::Values(ShakeCase{"fading", true, false},
                                           ShakeCase{"steady", false, false},
                                           ShakeCase{"snapping", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShakeShape {
  const char* name;
  int vibrato;
  float randomness;
  bool fadeOut;
  int reversals;  // of a shake along one line (no randomness); -1: not along one line
};

class TweenShakeShapes : public TweenTest, public ::testing::WithParamInterface<ShakeShape> {};

TEST_P(TweenShakeShapes, FadeOutRandomnessAndVibratoShapeTheOffsets) {
  const ShakeShape c = GetParam();
  constexpr float kStrength = 10.f;
  Tweens::SetRandomSeed(engine, 11);
  el.SetPosition({0.f, 0.f, 0.f});
  Tweens::ShakePosition(el, 1.f, kStrength, {c.vibrato, c.randomness, false, c.fadeOut});
  std::vector<Vec3> offsets;  // one per frame
  StepUntil(engine, [&] {
    offsets.push_back(el.Position());
    return Tweens::ActiveCount(engine) == 0;
  }, 200);
  // One sample before the first step and one after each of the 60 frames.
  ASSERT_EQ(offsets.size(), 61u);
  float early = 0.f, late = 0.f;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // The index is the frame number, so 40 splits the second into its first two thirds and its
    // last.
    float& peak = i < 40 ? early : late;
    peak = std::max(peak, offsets[i].Length());
  }
  EXPECT_LE(early, kStrength * 1.0001f) << c.name;
  EXPECT_GT(early, kStrength * 0.8f) << c.name;
  if (c.fadeOut)
    EXPECT_LT(late, kStrength * 0.4f) << c.name << ": the last third has died down";
  else
    EXPECT_GT(late, kStrength * 0.8f) << c.name << ": full strength to the end";
  if (c.reversals < 0) return;
  // The first clear offset gives the direction of the line. For a later one the cross product is 0
  // when it lies on that line, and the sign of the dot product tells the side: with (3, 4) and
  // (-6, -8) they are 0 and -50, so it is on the opposite side.
  const Vec3 line = *std::find_if(offsets.begin(), offsets.end(),
                                  [](Vec3 v) { return v.Length() > 1.f; });
  int reversals = 0;
  float lastSide = 0.f;
  for (Vec3 v : offsets) {
    EXPECT_NEAR(v.x * line.y - v.y * line.x, 0.f, 1e-2f * kStrength * kStrength)
        << c.name << ": without randomness every move is opposite the last";
    const float side = v.x * line.x + v.y * line.y;
    // Near the centre the sign is rounding noise and would count as false reversals.
    if (std::abs(side) < 1e-2f) continue;
    if (lastSide != 0.f && (side > 0.f) != (lastSide > 0.f)) ++reversals;
    lastSide = side;
  }
  EXPECT_EQ(reversals, c.reversals) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TweenShakeShapes,
    ::testing::Values(ShakeShape{"fading", 10, 90.f, true, -1},
                      ShakeShape{"steady", 10, 90.f, false, -1},
                      ShakeShape{"straight", 10, 0.f, false, 8},
                      ShakeShape{"straight_slow", 4, 0.f, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, PathPassesNearItsWaypointsAndEndsOnTheLast) {
  // A flying chip: Catmull-Rom through the points, resolution 5, easing out-quint.
  el.SetPosition({0.f, 0.f, 0.f});
  // The path starts from the element's own position, so the start is not in the list.
  const std::vector<Vec3> waypoints{{100.f, 100.f, 0.f}, {200.f, 0.f, 0.f}, {300.f, 50.f, 0.f}};
  float nearest = 1e9f;
  float highest = -1e9f;
  Tweens::Path(el, waypoints, 1.f, PathType::CatmullRom, 5).SetEase(Ease::Linear);
  StepUntil(engine, [&] {
    nearest = std::min(nearest, (el.Position() - waypoints[0]).Length());
    highest = std::max(highest, el.Position().y);
    return Tweens::ActiveCount(engine) == 0;
  }, 200);
  EXPECT_EQ(el.Position(), waypoints.back());
  EXPECT_LT(nearest, 6.f) << "the curve goes through its waypoints";
  EXPECT_GT(highest, 95.f);
}

// Which straight span of the polyline a point lies on; -1 when on none.
int SpanOf(const std::vector<Vec3>& polyline, Vec3 p) {
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    const Vec3 a = polyline[k], b = polyline[k + 1];
    const Vec3 ab = b - a, ap = p - a;
    // Position of the nearest point along the span, from 0 at a to 1 at b: for (50, 50) between
    // (0, 0) and (100, 100) it is 10000 / 20000 = 0.5. Neighbouring points must differ, or this
    // divides by zero.
    const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
    // A corner belongs to two spans and is reported as the earlier one.
    if ((a + ab * t - p).Length() < 1e-2f) return static_cast<int>(k);
  }
  return -1;
}

TEST_F(TweenTest, PathsRunAtAnEvenSpeedAlongTheCurve) {
  struct Case {
    PathType type;
    int resolution;
    float spread;  // largest step over smallest, of the frames inside the path
  };
  const std::vector<Vec3> waypoints{{100.f, 100.f, 0.f}, {200.f, 0.f, 0.f}, {300.f, 50.f, 0.f}};
  const std::vector<Vec3> polyline{{0.f, 0.f, 0.f}, waypoints[0], waypoints[1], waypoints[2]};
  // A higher resolution evens out the curve's speed, so the finer curve gets the tighter limit.
  // Straight lines allow just for rounding.
  for (Case c : {Case{PathType::Linear, 1, 1.001f}, Case{PathType::CatmullRom, 5, 1.3f},
                 Case{PathType::CatmullRom, 20, 1.05f}}) {
    el.SetPosition(polyline[0]);
    Tweens::Path(el, waypoints, 1.f, c.type, c.resolution).SetEase(Ease::Linear);
    std::vector<Vec3> at{el.Position()};
    StepUntil(engine, [&] {
      at.push_back(el.Position());
      return Tweens::ActiveCount(engine) == 0;
    }, 200);
    float shortest = 1e9f, longest = 0.f;
    bool offTheLines = false;
    // The first two samples are both the start, taken before any frame, so index 2 is the first
    // real move. The last sample, the end of the path, is left out.
    for (std::size_t i = 2; i + 1 < at.size(); ++i) {
      const int span = SpanOf(polyline, at[i]);
      offTheLines = offTheLines || span < 0;
      // A straight path's frame across a corner cuts it: only frames along one span count.
      if (c.type == PathType::Linear && span != SpanOf(polyline, at[i - 1])) continue;
      const float step = (at[i] - at[i - 1]).Length();
      shortest = std::min(shortest, step);
      longest = std::max(longest, step);
    }
    EXPECT_LT(longest / shortest, c.spread) << "resolution " << c.resolution;
    EXPECT_EQ(offTheLines, c.type == PathType::CatmullRom)
        << "a straight path keeps to the lines between its waypoints, a curve leaves them";
    EXPECT_EQ(el.Position(), waypoints.back());
  }
}

TEST_F(TweenTest, CountsLargeAmountsUpToTheExactEnd) {
  // Near 9e15 neighbouring floats lie 2^29 apart, over 500 million, so counting in float would
  // lose the whole distance of 123456.
  const std::int64_t from = 9'000'000'000'000'001;
  const std::int64_t to = 9'000'000'000'123'457;
  std::int64_t shown = 0;
  std::int64_t last = from;
  bool monotonic = true;
  Tweens::Count(engine, from, to, 1.f, [&](std::int64_t v) {
    monotonic = monotonic && v >= last;
    last = v;
    shown = v;
  }).SetEase(Ease::Linear);
  RunOut();
  EXPECT_EQ(shown, to);
  EXPECT_TRUE(monotonic);
}

TEST_F(TweenTest, ATweenOfADestroyedElementEndsQuietly) {
  Image& image = el.AddComponent<Image>();
  int completions = 0;
  Tweens::Move(el, {50.f, 0.f, 0.f}, 1.f).OnComplete([&] { ++completions; });
  Tweens::Fade(image, 0.f, 1.f).OnComplete([&] { ++completions; });
  Tween call = Tweens::DelayedCall(el, 0.5f, [&] { ++completions; });
  Sequence seq = Tweens::NewSequence(engine);  // bound to nothing: survives the element
  bool seqDone = false;
  seq.Append(Tweens::Scale(el, 2.f, 0.5f)).AppendInterval(0.5f).OnComplete([&] { seqDone = true; });
  StepFrames(engine, 10);
  el.Destroy();
  // Checked before any further frame: the call ends with the element and not at the next step.
  EXPECT_FALSE(call.IsActive());
  StepFrames(engine, 120);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(seqDone) << "the sequence went on without its dead step";
  EXPECT_EQ(Tweens::ActiveCount(engine), 0);
}

TEST_F(TweenTest, TweensOfAFreedTreeEndQuietlyEvenWhenCompletedBeforeTheRunnerNoticed) {
  // A scene load frees the old tree at the end of a frame, after that frame's tweens ran: until
  // the next tween phase its tweens are still listed. Completing them then must not touch it.
  auto scene = ViewElement::CreateRoot(engine, "old scene");
  ViewElement& chip = scene->CreateChild("chip");
  Image& image = chip.AddComponent<Image>();
  int completions = 0;
  Tween move = Tweens::Move(chip, {50.f, 0.f, 0.f}, 1.f).OnComplete([&] { ++completions; });
  Tweens::Fade(image, 0.f, 1.f).OnComplete([&] { ++completions; });
  Sequence seq = Tweens::NewSequence(chip);
  seq.Append(Tweens::Scale(chip, 2.f, 0.5f)).OnComplete([&] { ++completions; });
  // Bound to the engine alone, so it is the control: it survives the freed tree and completes when
  // told to.
  Tweens::Value(engine, 0.f, 1.f, 1.f, [](float) {}).OnComplete([&] { ++completions; });
  StepFrames(engine, 5);
  scene.reset();
  move.Complete();
  // Passing true completes before ending, yet with its element gone neither the step nor the
  // callback may run.
  seq.Kill(true);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens::KillAll(engine, true), 1) << "only the tween bound to nothing";
  EXPECT_EQ(completions, 1);
  StepFrames(engine, 2);
  EXPECT_EQ(Tweens::ActiveCount(engine), 0);
}

TEST_F(TweenTest, KillByComponentKillAllAndComplete) {
  Image& image = el.AddComponent<Image>();
  Label& label = el.AddComponent<Label>();
  int completions = 0;
  Tweens::Color(image, Color::Black(), 1.f);
  Tweens::Color(label, Color::Black(), 1.f);
  Tween move = Tweens::Move(el, {9.f, 9.f, 0.f}, 1.f).OnComplete([&] { ++completions; });
  StepFrames(engine, 5);
  // Both components sit on the same element, so this must match the component and leave the
  // label's tween alone.
  EXPECT_EQ(Tweens::Kill(image), 1);
  EXPECT_TRUE(Tweens::IsTweening(engine, &label));
  move.Complete();
  EXPECT_EQ(el.Position(), (Vec3{9.f, 9.f, 0.f}));
  EXPECT_EQ(completions, 1);
  move.Complete();
  EXPECT_EQ(completions, 1);
  // The image's tween was killed and the move completed, which leaves the label's.
  EXPECT_EQ(Tweens::KillAll(engine), 1);
  StepFrames(engine, 60);
  // Both colour tweens were cut off after 5 of 60 frames; the frames since would have carried them
  // to black had they gone on.
  EXPECT_NE(image.color, Color::Black());
  EXPECT_NE(label.color, Color::Black());
}

TEST_F(TweenTest, GameTimeTweensPauseAtTimeScaleZeroWallTimeOnesDoNot) {
  float game = 0.f, wall = 0.f;
  Tweens::Value(engine, 0.f, 1.f, 0.5f, [&](float v) { game = v; });
  Tweens::Value(engine, 0.f, 1.f, 0.5f, [&](float v) { wall = v; }).SetUnscaledTime();
  engine.SetTimeScale(0.f);
  StepFrames(engine, 60);
  EXPECT_EQ(game, 0.f);
  EXPECT_EQ(wall, 1.f);
  engine.SetTimeScale(1.f);
  // The paused tween was kept, not dropped, and finishes once time runs.
  RunOut();
  EXPECT_EQ(game, 1.f);
}

}  // namespace
}  // namespace kp
