/*
 * Steps a real engine by hand and checks what scenes, elements and widgets do between one frame
 * and the next. A test builds a tree, acts on it, steps a known number of frames and compares
 * counters, logs or positions with numbers worked out beforehand. Lifecycle calls are seen through
 * a component that writes into a log owned by the test, and running tasks through one that counts
 * frames. Such logs must be declared before the tree, because the tree still writes to them while
 * it is being destroyed.
 */
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Drive.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Singleton.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/tween/Tweens.h"

namespace kp {
namespace {

using test::StepFrames;

// Records its lifecycle calls into a shared log.
class Probe : public CloneableComponent<Probe> {
 public:
  // Not owned, and null until the test sets it; calls that come before that are dropped.
  std::vector<std::string>* log = nullptr;
  std::string id;
  void Awake() override { Write("awake"); }
  void OnEnable() override { Write("enable"); }
  void OnDisable() override { Write("disable"); }
  void OnDestroy() override { Write("destroy"); }

 private:
  void Write(const char* what) {
    if (log) log->push_back(id + " " + what);
  }
};

// Clears the whole shared log and not just this probe's lines. Add every probe before the actions
// under test, or a later one wipes out what the earlier ones wrote.
Probe& AddProbe(ViewElement& el, std::vector<std::string>& log, std::string id) {
  auto& p = el.AddComponent<Probe>();
  p.log = &log;
  p.id = std::move(id);
  // Awake ran before the log was set: the tests look at what follows.
  log.clear();
  return p;
}

// Waits before it counts, so a task that is ended before its first frame leaves the counter at 0.
// It never returns by itself: only the end of its owner stops it, and the counter must live until
// then.
Task Forever(int* ticks) {
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}

// Counts how often the setup hook ran on this copy. A copy that finds an instance already there
// should remove itself and leave the first one's count at 1.
class GameManagerLike : public Singleton<GameManagerLike> {
 public:
  int started = 0;

 protected:
  void AwakeInstance() override { ++started; }
};

TEST(SceneManager, LoadTakesEffectAtTheEndOfTheFrameAndEndsTheOldScene) {
  Engine e;
  SceneManager scenes(e);
  int builds = 0;
  int ticks = 0;
  ElementRef oldPanel;
  scenes.Register("LoadingScene", [&](Scene& s) {
    ++builds;
    ViewElement& panel = s.Root().CreateChild("panel");
    // A reference can be asked after the element is gone whether it has expired, where a plain
    // pointer would dangle.
    oldPanel = panel.Ref();
    panel.StartTask(Forever(&ticks));
    s.StartTask(Forever(&ticks));
    // Ten seconds are 600 frames, far more than the test steps, so the tween can only have
    // disappeared because its scene ended.
    Tweens::Move(panel, {100.f, 0.f, 0.f}, 10.f);
  });
  scenes.Register("LoginScene", [](Scene& s) { s.Root().CreateChild("login"); });
  // An unknown name is refused by the call itself, not later at the end of a frame.
  EXPECT_THROW(scenes.Load("NoSuchScene"), std::invalid_argument);

  scenes.LoadImmediately("LoadingScene");
  ViewElement& keeper = scenes.PersistentRoot().CreateChild("keeper");
  int keeperTicks = 0;
  keeper.StartTask(Forever(&keeperTicks));
  StepFrames(e, 3);
  // Three frames times two tasks, one on the panel and one on the scene.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(Tweens::ActiveCount(e), 1);

  // Three frames are done, so the condition holds during the next step only. Asking from inside an
  // update shows that the running frame still finishes in the old scene. The subscription has to
  // be kept, as dropping it would end the update.
  Subscription sub = e.AddUpdate([&] {
    if (e.FrameCount() == 4) {
      scenes.Load("LoginScene");
      EXPECT_EQ(scenes.ActiveName(), "LoadingScene") << "not before the end of the frame";
    }
  });
  e.Step(test::kFrame);
  EXPECT_EQ(scenes.ActiveName(), "LoginScene");
  EXPECT_TRUE(oldPanel.Expired());
  // Taken after the load, so it does not matter whether the old tasks still ran in that fourth
  // frame.
  const int ticksAtLoad = ticks;
  StepFrames(e, 5);
  EXPECT_EQ(ticks, ticksAtLoad) << "the old scene's tasks ended";
  EXPECT_EQ(Tweens::ActiveCount(e), 0) << "and its tweens";
  // 3 frames before the load, 1 during it and 5 after it make 9.
  EXPECT_EQ(keeperTicks, 9) << "persistent elements live on";
  EXPECT_NE(scenes.Find("login"), nullptr);
  EXPECT_EQ(scenes.Find("panel"), nullptr);

  scenes.Load("LoadingScene");
  e.Step(test::kFrame);
  EXPECT_EQ(builds, 2) << "every load builds the scene afresh";
}

// The instance is shared state of the whole process, so the manager lives in an inner block: the
// last check needs it to be gone.
TEST(Singleton, TheFirstBecomesTheInstanceAndALaterCopyRemovesItself) {
  Engine e;
  {
    SceneManager scenes(e);
    // Each build of this scene makes another manager, which is how the second copy comes about.
    scenes.Register("LoadingScene", [](Scene& s) {
      s.Root().CreateChild("GameManager").AddComponent<GameManagerLike>();
    });
    scenes.Register("MainMenuScene", [](Scene&) {});
    scenes.LoadImmediately("LoadingScene");
    GameManagerLike* first = GameManagerLike::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->started, 1);
    // It was created under the scene's root, so it has moved itself to the persistent one. Without
    // that move it would die with the loading scene.
    EXPECT_EQ(first->Owner().Parent(), &scenes.PersistentRoot());

    // Ends the scene the instance was born in. The old pointer staying the instance after the next
    // two loads shows that it outlived that scene.
    scenes.Load("MainMenuScene");
    e.Step(test::kFrame);
    scenes.Load("LoadingScene");  // brings a second copy
    e.Step(test::kFrame);
    EXPECT_EQ(GameManagerLike::Instance(), first);
    EXPECT_EQ(first->started, 1);
    EXPECT_EQ(scenes.PersistentRoot().ChildCount(), 1u) << "the copy is gone";
  }
  // The persistent root went with the manager. If the instance were not cleared, the next copy
  // built in this process would take itself for the second one.
  EXPECT_EQ(GameManagerLike::Instance(), nullptr) << "a fresh one can be built after";
}

TEST(ViewElement, DestroyIsSafeWhileIteratingAndEndsTasksAtOnce) {
  Engine e;
  std::vector<std::string> log;  // outlives the tree, which logs as it dies
  auto root = ViewElement::CreateRoot(e, "root");
  // All four probes share the id "c", so the log tells kinds and numbers of calls but not which
  // child made them.
  for (int i = 0; i < 4; ++i) AddProbe(root->CreateChild("c" + std::to_string(i)), log, "c");
  int ticks = 0;
  // Child 1 carries one of each thing that has to end with an element: a task, a reference and,
  // just below, a tween.
  root->Child(1)->StartTask(Forever(&ticks));
  ElementRef ref = root->Child(1)->Ref();
  Image& image = root->Child(1)->AddComponent<Image>();
  Tweens::Fade(image, 0.f, 1.f);

  // Destroy must not take the child out of the list yet, or this loop would run over a changed
  // container. It only marks the child, and the list shrinks at the end of the frame.
  for (auto& child : root->Children())
    if (child->Name() != "c0") child->Destroy();
  int lateTicks = 0;
  // Child 2 is destroyed but can still be reached until the frame ends. Work given to it in that
  // gap has to be turned away, or it would run on an element about to be freed.
  EXPECT_FALSE(root->Child(2)->StartTask(Forever(&lateTicks)).IsRunning())
      << "a destroyed element takes no new tasks";
  root->Child(2)->Invoke("late", 0.f, [&] { ++lateTicks; });
  EXPECT_EQ(root->ChildCount(), 4u) << "freed at the end of the frame";
  EXPECT_FALSE(root->Child(1)->ActiveInHierarchy());
  EXPECT_TRUE(ref.Expired());
  // Hiding happens at once for all three, while no destroy has been written yet.
  EXPECT_EQ(log, (std::vector<std::string>(3, "c disable")));
  e.Step(test::kFrame);
  EXPECT_EQ(root->ChildCount(), 1u);
  // The task was ended before its first frame came, so it never counted.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(lateTicks, 0);
  EXPECT_EQ(Tweens::ActiveCount(e), 0);
  // Three disables from the destroy calls and three destroys from the end of the frame; c0 lives
  // and adds nothing.
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log.back(), "c destroy");
}

TEST(ViewElement, ShownAndHiddenHooksFollowTheHierarchy) {
  Engine e;
  std::vector<std::string> log;  // outlives the tree, which logs as it dies
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& panel = root->CreateChild("panel");
  ViewElement& item = panel.CreateChild("item");
  AddProbe(panel, log, "panel");
  AddProbe(item, log, "item");
  int shown = 0;
  item.OnShown().AddListener([&] { ++shown; });

  // The hidden panel takes its item along, parent first, although the item's own flag stays on.
  panel.SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"panel disable", "item disable"}));
  item.SetActive(false);  // hidden already: no second call
  panel.SetActive(true);
  // Two disables and one enable. The item adds no line: it was already hidden when switched off,
  // and its own flag keeps it hidden when the panel returns.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log.back(), "panel enable");
  EXPECT_FALSE(item.ActiveInHierarchy());
  EXPECT_TRUE(item.ActiveSelf() == false);
  item.SetActive(true);
  EXPECT_EQ(log.back(), "item enable");
  // Only the item's own switch under a visible panel made it visible, so the hook was called once,
  // not when the panel came back.
  EXPECT_EQ(shown, 1);

  // Moving under a hidden parent hides.
  ViewElement& hidden = root->CreateChild("hidden");
  hidden.SetActive(false);
  item.SetParent(hidden);
  EXPECT_EQ(log.back(), "item disable");
  EXPECT_FALSE(item.ActiveInHierarchy());
}

TEST(ViewElement, PerFrameUpdatesRunWhileShownAndEndWithTheComponent) {
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& el = root->CreateChild("slider");
  int updates = 0;
  el.AddComponent<Label>().RunEveryFrame([&] { ++updates; });
  StepFrames(e, 3);
  root->SetActive(false);
  StepFrames(e, 3);
  root->SetActive(true);
  StepFrames(e, 2);
  // 3 frames shown, 3 with the root hidden and 2 shown again: 3 + 0 + 2 = 5. Hiding a distant
  // parent pauses the update, and showing it again resumes the same one.
  EXPECT_EQ(updates, 5);
  // The update belongs to the component, so it ends here without being unsubscribed by hand.
  el.Destroy();
  StepFrames(e, 3);
  EXPECT_EQ(updates, 5);
}

TEST(ViewElement, WorldAndAnchoredPositionsFollowTheParents) {
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& parent = root->CreateChild("parent");
  parent.SetLocalPosition({100.f, 50.f, 0.f});
  parent.SetLocalScale(2.f);
  parent.SetLocalEulerAngles({0.f, 0.f, 90.f});
  ViewElement& child = parent.CreateChild("child");
  child.SetLocalPosition({10.f, 0.f, 0.f});
  const Vec3 w = child.Position();
  // Scale first, then turn, then shift: (10, 0) doubled is (20, 0), turned by 90 degrees (0, 20),
  // and moved by (100, 50) it lands on (100, 70).
  EXPECT_NEAR(w.x, 100.f, 1e-4f);
  EXPECT_NEAR(w.y, 70.f, 1e-4f);
  EXPECT_FLOAT_EQ(child.LossyScale().x, 2.f);
  EXPECT_FLOAT_EQ(child.WorldRotationZ(), 90.f);

  // Sets a world position, so the parent's shift, turn and scale have to be undone to find the
  // local one.
  child.SetPosition({0.f, 0.f, 0.f});
  EXPECT_NEAR(child.Position().x, 0.f, 1e-4f);
  EXPECT_NEAR(child.Position().y, 0.f, 1e-4f);

  ViewElement& other = root->CreateChild("other");
  other.SetLocalPosition({-30.f, 5.f, 0.f});
  const Vec3 before = child.Position();
  // With true the element stays where it is in the world. The new parent is neither scaled nor
  // turned, so the child's own values must take over the factor 2 and the 90 degrees.
  child.SetParent(other, true);
  EXPECT_NEAR(child.Position().x, before.x, 1e-3f);
  EXPECT_NEAR(child.Position().y, before.y, 1e-3f);
  EXPECT_FLOAT_EQ(child.LossyScale().x, 2.f);
  EXPECT_FLOAT_EQ(child.WorldRotationZ(), 90.f);

  // Anchored: relative to the anchor point in the parent's rect.
  ViewElement& box = root->CreateChild("box");
  box.SetSize({200.f, 100.f});
  ViewElement& corner = box.CreateChild("corner");
  corner.SetAnchor({1.f, 1.f});
  corner.SetAnchoredPosition({-10.f, -5.f});
  // The top right corner of a 200 by 100 box lies at (100, 50) from its centre; less (10, 5) this
  // gives (90, 45).
  EXPECT_EQ(corner.LocalPosition(), (Vec3{90.f, 45.f, 0.f}));
  EXPECT_EQ(corner.AnchoredPosition(), (Vec2{-10.f, -5.f}));
}

TEST(ViewElement, WorldAndLocalPointsRoundTripThroughRandomTrees) {
  // Chips fly in world space between seats of differently placed, turned and scaled panels.
  std::mt19937 random(5);
  // Scales start at 0.25 and never reach zero, as a world point could not be turned back into a
  // local one through a zero scale. The fixed seed makes a failing case come back on the next run.
  std::uniform_real_distribution<float> position(-300.f, 300.f), turn(-180.f, 180.f),
      scale(0.25f, 3.f);
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  std::vector<ViewElement*> panels{root.get()}, chips;
  for (int i = 0; i < 40; ++i) {
    const bool panel = i < 10;
    // The root is in the list from the start, so there is always a parent. Only panels are added
    // to it, so chips stay without children while the tree is built.
    ViewElement& parent = *panels[random() % panels.size()];
    std::string name = panel ? "panel" : "chip";
    name += std::to_string(i);
    ViewElement& el = parent.CreateChild(name);
    el.SetLocalPosition({position(random), position(random), 0.f});
    el.SetLocalEulerAngles({0.f, 0.f, turn(random)});
    // Every second element is stretched differently in x and y. Under turned parents this also
    // skews, which a sum of angles and a product of scales alone would get wrong.
    el.SetLocalScale(i % 2 ? Vec3{scale(random), scale(random), 1.f} : Vec3::One() * scale(random));
    (panel ? panels : chips).push_back(&el);
  }
  // The allowed error grows with the distance, because float steps do: at length 300 it is about
  // 0.3, near zero 0.001.
  auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-3f * (1.f + a.Length()); };
  // Up to the first case that goes wrong: it tells it all.
  for (int i = 0; i < 300 && !::testing::Test::HasFailure(); ++i) {
    // Two of three rounds take a chip and the third a panel. The 1 skips the root, which sits at
    // index 0 and must not be moved.
    ViewElement& el = i % 3 ? *chips[random() % chips.size()] : *panels[1 + random() % 9];
    const Vec3 p{position(random), position(random), 0.f};
    EXPECT_TRUE(near(el.WorldToLocal(el.LocalToWorld(p)), p)) << el.Name();
    const Vec3 world{position(random), position(random), 0.f};
    el.SetPosition(world);
    EXPECT_TRUE(near(el.Position(), world)) << el.Name();
    // An element with children could be put under one of its own descendants, which would close
    // the tree into a ring. A leaf has none, so only the element itself has to be ruled out below.
    if (el.ChildCount() > 0) continue;  // only leaves fly
    ViewElement& to = *panels[random() % panels.size()];
    if (&to == &el) continue;
    const float rotation = el.WorldRotationZ();
    el.SetParent(to, true);
    EXPECT_TRUE(near(el.Position(), world)) << el.Name() << " moved under " << to.Name();
    // Angles that differ by a whole turn are the same: 181 against -179 leaves 360, which the
    // remainder folds to 0.
    EXPECT_NEAR(std::remainder(el.WorldRotationZ() - rotation, 360.f), 0.f, 1e-3f) << el.Name();
  }
}

TEST(ViewElement, FindsByPathNameAndShownTag) {
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& a = root->CreateChild("a");
  ViewElement& b = a.CreateChild("b");
  ViewElement& c = b.CreateChild("c");
  c.SetTag("Player");
  ViewElement& d = root->CreateChild("d");
  d.SetTag("Player");
  EXPECT_EQ(root->Find("a/b/c"), &c);
  // A path names each level, so leaving out "b" finds nothing, whereas FindDeep looks for a name
  // through all levels.
  EXPECT_EQ(root->Find("a/c"), nullptr);
  EXPECT_EQ(root->Find(""), nullptr);
  EXPECT_EQ(root->FindDeep("c"), &c);
  EXPECT_EQ(root->FindAllWithTag("Player").size(), 2u);
  c.AddComponent<Label>();
  d.AddComponent<Label>();
  d.AddComponent<Label>();
  // Counts components and not elements: one on c and two on d.
  EXPECT_EQ(root->GetComponentsInChildren<Label>().size(), 3u);
  // Hides c as well, two levels down, although c's own flag is still on.
  a.SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Label>().size(), 2u) << "hidden ones are left out";
  EXPECT_EQ(root->GetComponentsInChildren<Label>(true).size(), 3u);
  EXPECT_EQ(root->GetComponentInChildren<Label>(), d.GetComponent<Label>());
  // Both carry the tag and c comes earlier in the tree, but it is hidden, so the search passes on
  // to d.
  EXPECT_EQ(root->FindWithTag("Player"), &d);
  // The flag works the other way round from GetComponentsInChildren: here false takes the hidden
  // ones in, there true does.
  EXPECT_EQ(root->FindAllWithTag("Player", false).size(), 2u);
  EXPECT_EQ(root->Find("a/b/c"), &c) << "paths find hidden elements too";
}

TEST(ViewElement, InstantiateCopiesChildrenAndComponents) {
  Engine e;
  std::vector<std::string> log;  // outlives the tree, which logs as it dies
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& chip = root->CreateChild("chip");
  chip.SetLocalPosition({5.f, 6.f, 0.f});
  chip.AddComponent<Image>().sprite = "chip-red";
  ViewElement& text = chip.CreateChild("value");
  text.AddComponent<Label>().text = "100";
  text.SetActive(false);
  AddProbe(chip, log, "chip");

  // The source is also the parent here. The copy must be made from the children the chip had
  // before, or it would go on copying itself.
  ViewElement& copy = ViewElement::Instantiate(chip, chip);  // into its own subtree
  EXPECT_EQ(copy.Parent(), &chip);
  EXPECT_EQ(copy.LocalPosition(), chip.LocalPosition());
  ASSERT_NE(copy.GetComponent<Image>(), nullptr);
  EXPECT_EQ(copy.GetComponent<Image>()->sprite, "chip-red");
  ASSERT_NE(copy.Find("value"), nullptr);
  EXPECT_EQ(copy.ChildCount(), 1u) << "the copy holds no copy of itself";
  EXPECT_FALSE(copy.Find("value")->ActiveSelf());
  // Unlike in AddProbe, the awake line is there: the copy had its log and id before Awake ran.
  // Copied fields can therefore be relied on in Awake.
  EXPECT_EQ(log, (std::vector<std::string>{"chip awake", "chip enable"}));
  // Changes the copy's label to show that the two do not share a component.
  copy.Find("value")->GetComponent<Label>()->text = "200";
  EXPECT_EQ(text.GetComponent<Label>()->text, "100");
}

TEST(Widgets, ButtonsClickOnlyWhenUsable) {
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  ViewElement& panel = root->CreateChild("panel");
  Button& button = panel.CreateChild("chaalButton").AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  struct Case {
    const char* what;
    bool interactable, shown, groupAllows;
    bool fires;
  };
  // Each blocked case breaks just one of the three conditions, and each round sets all three
  // again, so none depends on the one before.
  for (Case c : {Case{"usable", true, true, true, true}, Case{"not interactable", false, true, true, false},
                 Case{"hidden", true, false, true, false},
                 Case{"blocked by a canvas group", true, true, false, false}}) {
    button.interactable = c.interactable;
    // Hides the button's parent and not the button, so the click has to ask about the whole chain
    // above it. The canvas group sits on that parent too.
    panel.SetActive(c.shown);
    panel.GetOrAddComponent<CanvasGroup>().interactable = c.groupAllows;
    clicks = 0;
    EXPECT_EQ(button.Click(), c.fires) << c.what;
    EXPECT_EQ(clicks, c.fires ? 1 : 0) << c.what;
  }
}

TEST(Widgets, ToggleGroupKeepsOneOnAndListenersComeAndGo) {
  Engine e;
  std::vector<std::string> log;  // outlives the tree, which logs as it dies
  auto root = ViewElement::CreateRoot(e, "root");
  ToggleGroup& group = root->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    Toggle& t = root->CreateChild("t" + std::to_string(i)).AddComponent<Toggle>();
    t.SetGroup(&group);
    toggles.push_back(&t);
  }
  // Listens to the first toggle only; what happens to it when another is switched on arrives here
  // as "0 off".
  ListenerId id = toggles[0]->onValueChanged.AddListener(
      [&](bool on) { log.push_back(on ? "0 on" : "0 off"); });
  toggles[0]->SetIsOn(true);
  // One click changes two toggles: the group switches the first off because the third came on.
  toggles[2]->Click();
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[2]->IsOn());
  EXPECT_EQ(group.ActiveToggle(), toggles[2]);
  toggles[2]->Click();
  EXPECT_TRUE(toggles[2]->IsOn()) << "a group that may not be all off keeps it on";
  toggles[0]->onValueChanged.RemoveListener(id);
  // Switches it on again after the listener was removed, so the log must still hold just the two
  // earlier lines.
  toggles[0]->SetIsOn(true);
  EXPECT_EQ(log, (std::vector<std::string>{"0 on", "0 off"}));

  // Either may die first.
  toggles[1]->Owner().Destroy();
  e.Step(test::kFrame);
  // The group must forget a freed toggle, or it would keep a dangling pointer to it.
  EXPECT_EQ(group.Toggles().size(), 2u);
}

TEST(Widgets, SliderInputFieldAndAnimatorKeepTheirRules) {
  Engine e;
  auto root = ViewElement::CreateRoot(e, "root");
  Slider& slider = root->AddComponent<Slider>();
  slider.SetMaxValue(30.f);
  std::vector<float> values;
  slider.onValueChanged.AddListener([&](float v) { values.push_back(v); });
  // Values are cut to the range before they are stored and reported: 45 becomes 30, and -2 becomes
  // 0. The next call then sets what is already there.
  slider.SetValue(45.f);
  slider.SetValue(-2.f);
  slider.SetValue(0.f);  // unchanged: no call
  slider.SetValueWithoutNotify(10.f);
  EXPECT_EQ(values, (std::vector<float>{30.f, 0.f}));
  // The silent call did store its value: 10 of 30 is a third, though the listener heard only 30
  // and 0.
  EXPECT_FLOAT_EQ(slider.NormalizedValue(), 1.f / 3.f);

  InputField& field = root->AddComponent<InputField>();
  field.characterLimit = 4;
  field.SetText("k\xC3\xBCnf zehn");  // a two-byte letter counts once
  // The limit counts letters: these four take five bytes, and a cut by bytes would have lost the
  // last one.
  EXPECT_EQ(field.Text(), "k\xC3\xBCnf");
  std::string submitted;
  field.onSubmit.AddListener([&](const std::string& t) { submitted = t; });
  field.Submit();
  // Submit hands over the shortened text, not what was typed.
  EXPECT_EQ(submitted, field.Text());

  Animator& animator = root->AddComponent<Animator>();
  EXPECT_FALSE(animator.GetBool("isopen"));
  animator.SetBool("isopen", true);
  animator.SetTrigger("bounce");
  EXPECT_TRUE(animator.GetBool("isopen"));
  // Consuming reads the trigger and clears it in one go, so the next question finds it unset. A
  // bool stays until it is changed.
  EXPECT_TRUE(animator.ConsumeTrigger("bounce"));
  EXPECT_FALSE(animator.IsTriggerSet("bounce"));
}

}  // namespace
}  // namespace kp
