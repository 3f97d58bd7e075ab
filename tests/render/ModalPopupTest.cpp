// Popups by the house convention (an Animator flag "isopen") as the input layer sees them: what
// a press, a key shortcut and the back key reach while one is open, with no code of the scene's
// own beyond building its panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Toggle.h"

namespace kp {
namespace {

class ModalPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function registered here builds the scene each time it is loaded, so loading "Table"
    // again points leave_ and chat_ at new panels.
    scenes_.Register("Table", [this](Scene& scene) { Build(scene); });
    scenes_.Register("Menu", [](Scene&) {});
    scenes_.LoadImmediately("Table");
  }

  ViewElement& Node(ViewElement& parent, std::string name, Vec2 at, Vec2 size) {
    ViewElement& e = parent.CreateChild(std::move(name));
    e.SetLocalPosition({at.x, at.y, 0.f});
    e.SetSize(size);
    return e;
  }
  void AddButton(ViewElement& e, std::string label, std::string shortcut = {}) {
    e.AddComponent<Image>().sprite = "ui:button";
    Button& b = e.AddComponent<Button>();
    b.shortcut = std::move(shortcut);
    b.onClick.AddListener([this, label] { clicks_.push_back(label); });
  }
  // A panel that shows itself while open, as a scene's popup does.
  ViewElement& Popup(ViewElement& parent, std::string name, Vec2 at) {
    ViewElement& panel = Node(parent, name, at, {300.f, 200.f});
    panel.AddComponent<Image>().sprite = "ui:panel";
    Animator& animator = panel.AddComponent<Animator>();
    // SetBool on the animator leads here through onChanged, and the panel shows or hides itself to
    // match the flag. Both references stay valid because the animator, which holds the listener,
    // belongs to the panel.
    animator.onChanged.AddListener(
        [&panel, &animator] { panel.SetActive(animator.GetBool("isopen")); });
    // The listener has not run yet, so the closed state has to be set by hand.
    panel.SetActive(false);
    // The button sits in the middle of its panel, so a click at a popup's own position presses it.
    // Both popups use the shortcut "y".
    AddButton(Node(panel, "Yes", {0.f, 0.f}, {100.f, 40.f}), name + " yes", "y");
    return panel;
  }
  void Build(Scene& scene) {
    ViewElement& root = scene.Root();
    AddButton(Node(root, "Switch", {-500.f, 300.f}, {100.f, 44.f}), "switch", "s");
    ViewElement& toggle = Node(root, "PackToggle", {-500.f, -300.f}, {100.f, 44.f});
    toggle.AddComponent<Toggle>().shortcut = "p";
    // Leave covers x from -150 to 150 and Chat from 150 to 450, so a click in the middle of one
    // does not land on the other. The Switch button lies outside both.
    leave_ = &Popup(root, "Leave", {0.f, 0.f});
    chat_ = &Popup(root, "Chat", {300.f, 0.f});
    scene.SetBackAction([this] { clicks_.push_back("scene back"); });
  }

  static void SetOpen(ViewElement& popup, bool open) {
    popup.GetComponent<Animator>()->SetBool("isopen", open);
  }
  void Click(Vec2 at) {
    input_.PointerDown(at);
    input_.PointerUp(at);
  }
  bool PackToggleOn() {
    return scenes_.ActiveScene()->Root().Find("PackToggle")->GetComponent<Toggle>()->IsOn();
  }

  Engine engine_;
  SceneManager scenes_{engine_};
  // The active scene's root comes first and the persistent root last, which puts the latter on
  // top. The router also gets the address of the popups held by scenes_, so scenes_ is declared
  // before it.
  InputRouter input_{[this] {
                       std::vector<ViewElement*> roots;
                       if (Scene* s = scenes_.ActiveScene()) roots.push_back(&s->Root());
                       roots.push_back(&scenes_.PersistentRoot());
                       return roots;
                     },
                     &scenes_.Popups()};
  ViewElement* leave_ = nullptr;
  ViewElement* chat_ = nullptr;
  std::vector<std::string> clicks_;
};

TEST_F(ModalPopupTest, OpenPopupTakesEveryPressAndShortcutUntilItCloses) {
  SetOpen(*leave_, true);
  Click({-500.f, 300.f});  // the Switch button behind the dialog
  // Key returns whether the key pressed something, so false means that the shortcut was held back.
  EXPECT_FALSE(input_.Key("s"));
  EXPECT_FALSE(input_.Key("p"));
  EXPECT_FALSE(PackToggleOn());
  EXPECT_TRUE(clicks_.empty()) << "nothing behind an open popup reacts";

  Click({0.f, 0.f});
  EXPECT_TRUE(input_.Key("y"));
  // One entry comes from the click and one from the key.
  EXPECT_EQ(clicks_, (std::vector<std::string>{"Leave yes", "Leave yes"}));

  SetOpen(*leave_, false);
  clicks_.clear();
  Click({-500.f, 300.f});
  EXPECT_TRUE(input_.Key("s"));
  EXPECT_TRUE(input_.Key("p"));
  EXPECT_TRUE(PackToggleOn());
  EXPECT_EQ(clicks_, (std::vector<std::string>{"switch", "switch"}));
  EXPECT_FALSE(input_.Key("y")) << "a closed popup's shortcut presses nothing";
}

TEST_F(ModalPopupTest, OpeningAPopupClosesTheOneThatWasOpen) {
  SetOpen(*chat_, true);
  SetOpen(*leave_, true);
  EXPECT_FALSE(chat_->ActiveSelf()) << "one popup at a time";
  EXPECT_FALSE(chat_->GetComponent<Animator>()->GetBool("isopen"));
  EXPECT_EQ(scenes_.Popups().Topmost(), leave_);
  Click({300.f, 0.f});
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(ModalPopupTest, ADialogOpensOverThePopupItAsksAboutAndHandsItBackWhenAnswered) {
  SetOpen(*leave_, true);
  // The flag is set before the popup opens, so that opening it leaves Leave open. Without the
  // flag, as in the test before this one, Leave would be closed.
  chat_->GetComponent<Animator>()->dialog = true;
  SetOpen(*chat_, true);
  EXPECT_TRUE(leave_->ActiveSelf()) << "the dialog closed the popup it asks about";
  EXPECT_EQ(scenes_.Popups().Topmost(), chat_);
  Click({0.f, 0.f});
  EXPECT_TRUE(clicks_.empty()) << "the popup under the dialog took a press";

  // Back closes the topmost popup alone, and Leave then takes presses again.
  EXPECT_TRUE(scenes_.Back());
  EXPECT_FALSE(chat_->ActiveSelf());
  EXPECT_EQ(scenes_.Popups().Topmost(), leave_);
  Click({0.f, 0.f});
  EXPECT_EQ(clicks_, std::vector<std::string>{"Leave yes"});
}

TEST_F(ModalPopupTest, BackKeyClosesTheOpenPopupElseRunsTheScenesBackAction) {
  SetOpen(*chat_, true);
  EXPECT_TRUE(scenes_.Back());
  EXPECT_FALSE(chat_->ActiveSelf());
  EXPECT_TRUE(clicks_.empty()) << "closing the popup is all the key did";
  EXPECT_EQ(scenes_.Popups().Topmost(), nullptr);

  EXPECT_TRUE(scenes_.Back());
  EXPECT_EQ(clicks_, std::vector<std::string>{"scene back"});

  scenes_.LoadImmediately("Menu");
  EXPECT_FALSE(scenes_.Back()) << "a scene without a back action ignores the key";
}

TEST_F(ModalPopupTest, BackKeyClosesThroughTheAppsCloser) {
  std::vector<std::string> closed;
  scenes_.Popups().SetCloser([&](ViewElement& popup) {
    closed.push_back(popup.Name());
    SetOpen(popup, false);
  });
  SetOpen(*leave_, true);
  scenes_.Back();
  EXPECT_EQ(closed, std::vector<std::string>{"Leave"});
  EXPECT_FALSE(leave_->ActiveSelf());

  // With a closer that does nothing, Back still has to leave the popup closed, so the key cannot
  // depend on the closer doing its work.
  scenes_.Popups().SetCloser([](ViewElement&) {});  // forgets to close it
  SetOpen(*leave_, true);
  scenes_.Back();
  EXPECT_FALSE(leave_->ActiveSelf()) << "the key never leaves the player stuck in a popup";
}

TEST_F(ModalPopupTest, PopupOfAnEndedSceneHoldsNoInput) {
  SetOpen(*leave_, true);
  // The scene is replaced while its popup is open. The click on the new Switch button gets through
  // only if the old popup no longer counts as open.
  scenes_.LoadImmediately("Table");
  Click({-500.f, 300.f});
  EXPECT_EQ(clicks_, std::vector<std::string>{"switch"});
}

TEST_F(ModalPopupTest, WhatIsDrawnAboveTheSceneStaysUsableWhileAScenePopupIsOpen) {
  // The alert lies exactly over the Switch button, so the single entry in clicks_ shows both that
  // the alert took the press and that the scene below did not.
  ViewElement& alert = Node(scenes_.PersistentRoot(), "AlertOk", {-500.f, 300.f}, {100.f, 44.f});
  AddButton(alert, "alert ok");
  SetOpen(*leave_, true);
  Click({-500.f, 300.f});
  EXPECT_EQ(clicks_, std::vector<std::string>{"alert ok"});
}

}  // namespace
}  // namespace kp
