/*
 * Builds the slots scene and wires it to one SlotsManager on the scene's root. The Build functions
 * create the elements and write pointers to them into the manager's fields, Bind then connects the
 * buttons to the manager's methods, and StartScene runs when all of that is in place. The pay
 * table moves through its Animator: its button calls SlideInfo, and PayTableSlide answers a change
 * of the "slide" flag with a tween. The listeners capture the manager by reference, which works
 * because it lives on the root above the buttons.
 */
#include "scenes/SlotsScene.h"

#include <array>
#include <string>
#include <utility>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "lobby/ViewParts.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"
#include "slots/SlotsManager.h"

namespace kp {

namespace {

using namespace ViewParts;

constexpr Color kReelFrame = Color::FromBytes(120, 70, 20);
constexpr Color kStep = Color::FromBytes(70, 130, 210);
constexpr Color kSpin = Color::FromBytes(40, 160, 80);
constexpr Color kAuto = Color::FromBytes(230, 110, 35);
constexpr Vec2 kReelSize{170.f, 240.f};
constexpr float kReelStrip = 1.f / 13.f;  // one face of the thirteen shows
// Centres of the 310-wide panel. In, it spans 323 to 633, right of the machine's edge at 320 and
// inside the screen's edge at 640; out, its left edge is at 705, beyond the screen.
constexpr float kPayTableIn = 478.f;
constexpr float kPayTableOut = 860.f;

// The pay table's slide: the flag "slide" moves the panel in, its clearing moves it out; the
// state is "default" while out and "slidein" while in.
class PayTableSlide : public Component {
 public:
  void Awake() override {
    // The Animator must be on the element before this component wakes, which is why BuildPayTable
    // adds it first.
    Animator* animator = Owner().GetComponent<Animator>();
    animator->Play("default");
    animator->onChanged.AddListener([this, animator] {
      const bool in = animator->GetBool("slide");
      const std::string& state = animator->StateName();
      // Nothing to do when state and flag agree. This keeps a change of something else, or a
      // notice that follows the Play below, from starting the tween again.
      if (in == (state == "slidein")) return;
      animator->Play(in ? "slidein" : "default");
      const Vec3 p = Owner().LocalPosition();
      // Just x changes; y and z are taken from the current position, so the panel keeps its height
      // while it slides.
      Tweens::MoveLocal(Owner(), {in ? kPayTableIn : kPayTableOut, p.y, p.z}, 0.3f);
    });
  }
};

void BuildReels(ViewElement& root, SlotsManager& slots) {
  ViewElement& machine = Node(root, "Machine", {0.f, 70.f}, {640.f, 300.f});
  AddImage(machine, "ui:panel", kReelFrame);
  // Addresses of the manager's three reel fields, so that the loop can fill them by index.
  std::array<Image**, 3> reels = {&slots.slot1, &slots.slot2, &slots.slot3};
  for (std::size_t i = 0; i < 3; ++i) {
    // Gives x = -200, 0 and 200 for the three windows; the sparkles below use the same sum, so
    // each lies over its own reel.
    const float x = (static_cast<float>(i) - 1.f) * 200.f;
    ViewElement& window = Node(machine, "ReelWindow" + std::to_string(i + 1), {x, 0.f},
                               {kReelSize.x + 12.f, kReelSize.y + 12.f});
    AddImage(window, "ui:panel", Color::FromBytes(10, 10, 16));
    Image& reel = AddImage(Node(window, "Reel", {0.f, 0.f}, kReelSize), "reel:heart");
    // The reel image shows a thirteenth of its texture's height at a time and the full width.
    reel.textureScale = {1.f, kReelStrip};
    *reels[i] = &reel;
  }
  // A second loop, so that the sparkles come after all three windows among the machine's children.
  // They start inactive, and the first alone carries an Animator.
  for (std::size_t i = 0; i < 3; ++i) {
    ViewElement& sparkle = Node(machine, "WinParticle" + std::to_string(i + 1),
                                {(static_cast<float>(i) - 1.f) * 200.f, 0.f}, {240.f, 300.f});
    AddImage(sparkle, "fx:sparkles");
    if (i == 0) sparkle.AddComponent<Animator>();
    sparkle.SetActive(false);
    slots.winningParticle.push_back(&sparkle);
  }
}

void BuildHeader(ViewElement& root, SlotsManager& slots) {
  TextNode(root, "Title", {0.f, 310.f}, {400.f, 50.f}, "SLOTS", 40, kGold);
  slots.menuButton = ButtonNode(root, "MenuButton", {-560.f, 310.f}, {130.f, 50.f}, "Menu").button;
  ViewElement& chips = Node(root, "Chips", {520.f, 310.f}, {220.f, 50.f});
  AddImage(chips, "ui:panel", kPanel);
  AddImage(Node(chips, "Icon", {-85.f, 0.f}, {36.f, 36.f}), "chip:stack");
  slots.chipsText = &TextNode(chips, "ChipsText", {20.f, 0.f}, {170.f, 44.f}, "", 24, kGold);
  slots.winnerText = &TextNode(root, "WinnerText", {0.f, -120.f}, {700.f, 44.f}, "", 30, kGold);
  slots.winningTextPro = &TextNode(root, "WinningTextPro", {0.f, -160.f}, {700.f, 34.f}, "", 22);
}

// "- value +" with its caption above.
Label& Stepper(ViewElement& root, const std::string& name, const std::string& caption, float x,
               Button*& down, Button*& up) {
  // The two buttons go back through the reference parameters, straight into the manager's fields,
  // and the empty value label is the result. Both steppers share this layout and differ in name,
  // caption and x.
  ViewElement& group = Node(root, name, {x, -255.f}, {250.f, 100.f});
  TextNode(group, "Caption", {0.f, 32.f}, {250.f, 28.f}, caption, 18);
  down = ButtonNode(group, "Decrease", {-95.f, -12.f}, {56.f, 50.f}, "-", kStep, 30).button;
  up = ButtonNode(group, "Increase", {95.f, -12.f}, {56.f, 50.f}, "+", kStep, 30).button;
  ViewElement& value = Node(group, "Value", {0.f, -12.f}, {124.f, 50.f});
  AddImage(value, "ui:panel", kPanel);
  return AddLabel(value, "", 24, kGold);
}

void BuildControls(ViewElement& root, SlotsManager& slots) {
  slots.numberOfSpinsText = &Stepper(root, "Spins", "Auto spins", -470.f,
                                     slots.spinDecreaseButton, slots.spinIncreaseButton);
  slots.betAmountText = &Stepper(root, "Stake", "Stake", -170.f, slots.betAmountDecreaseButton,
                                 slots.betAmountIncreaseButton);
  slots.maxButton = ButtonNode(root, "MaxButton", {20.f, -267.f}, {90.f, 50.f}, "MAX", kStep).button;
  // The caption comes from the manager's spinImage, and spinButtonImage below is set to this
  // button's label: both deal with text, whatever their names say.
  LabelledButton spin = ButtonNode(root, "SpinButton", {200.f, -267.f}, {180.f, 70.f}, slots.spinImage,
                                   kSpin, 30);
  slots.spinButton = spin.button;
  slots.spinButtonImage = spin.label;
  slots.autoSpinButton =
      ButtonNode(root, "AutoSpinButton", {400.f, -267.f}, {150.f, 60.f}, "AUTO", kAuto, 26).button;
}

void BuildPayTable(ViewElement& root, SlotsManager& slots, Button*& toggle) {
  ViewElement& panel = Node(root, "PayTable", {kPayTableOut, 70.f}, {310.f, 330.f});
  AddImage(panel, "ui:panel", kPanel);
  slots.slideAnim = &panel.AddComponent<Animator>();
  panel.AddComponent<PayTableSlide>();
  TextNode(panel, "Heading", {0.f, 135.f}, {300.f, 40.f}, "Pay table", 26, kGold);
  // Pairs a row's caption with the address of the manager field that is to point at its label, so
  // a new row needs just one more entry here.
  const std::array<std::pair<const char*, Label**>, 5> rows = {{
      {"Trail", &slots.trailText}, {"Pure sequence", &slots.pureSeqText},
      {"Sequence", &slots.seqText}, {"Color", &slots.colorText}, {"Pair", &slots.pairText}}};
  // The rows sit at 80, 30, -20, -70 and -120; the last ends at -138, above the panel's lower edge
  // at -165.
  float y = 80.f;
  for (const auto& [name, label] : rows) {
    TextNode(panel, std::string(name) + "Name", {-50.f, y}, {190.f, 36.f}, name, 22)
        .alignment = TextAlign::MiddleLeft;
    *label = &TextNode(panel, std::string(name) + "Pays", {100.f, y}, {90.f, 36.f}, "", 22, kGold);
    y -= 50.f;
  }
  toggle = ButtonNode(root, "PayTableButton", {560.f, -267.f}, {120.f, 50.f}, "Pays", kStep).button;
}

void Bind(SlotsManager& s, Button* payTable) {
  OnClick(s.spinIncreaseButton, [&s] { s.IncreaseSpin(); });
  OnClick(s.spinDecreaseButton, [&s] { s.DecreaseSpin(); });
  OnClick(s.betAmountIncreaseButton, [&s] { s.IncreaseChips(); });
  OnClick(s.betAmountDecreaseButton, [&s] { s.DecreaseChips(); });
  OnClick(s.maxButton, [&s] { s.MaxCall(); });
  OnClick(s.spinButton, [&s] { s.SpinSlots(); });
  OnClick(s.autoSpinButton, [&s] { s.AutoSpin(); });
  OnClick(s.menuButton, [&s] { s.OpenMainMenu(); });
  OnClick(payTable, [&s] { s.SlideInfo(); });
}

void BuildSlots(Scene& scene, GameContext& context, const SlotsScene::OnBuilt& onBuilt) {
  ViewElement& root = scene.Root();
  AddImage(Node(root, "Backdrop", {0.f, 0.f}, {1280.f, 720.f}), "table:backdrop", kBackdrop);
  SlotsManager& slots = root.AddComponent<SlotsManager>(context);
  BuildReels(root, slots);
  BuildHeader(root, slots);
  BuildControls(root, slots);
  Button* payTable = nullptr;
  BuildPayTable(root, slots, payTable);
  Bind(slots, payTable);
  // Must follow the builders and Bind, since the manager's labels, images and buttons are null or
  // unbound before them. The onBuilt hook then sees a started scene.
  slots.StartScene();
  if (onBuilt) onBuilt(slots);
}

}  // namespace

void SlotsScene::Register(SceneManager& scenes, GameContext& context, OnBuilt onBuilt) {
  // Without a URL table the fixed name is used, so the scene can be registered either way.
  const std::string name = context.url ? context.url->SLOTS_SCENE : "SlotsScene";
  scenes.Register(name, [&context, onBuilt = std::move(onBuilt)](Scene& scene) {
    BuildSlots(scene, context, onBuilt);
  });
}

SlotsManager* SlotsScene::Find(SceneManager& scenes) {
  Scene* scene = scenes.ActiveScene();
  // Null when no scene is active or when the active scene's root has no SlotsManager.
  return scene ? scene->Root().GetComponent<SlotsManager>() : nullptr;
}

}  // namespace kp
