/*
 * Drives the alert dialog through services.alert and reads the result back from the view elements
 * it builds under the window layer. Buttons are pressed either directly through Click or through
 * an InputRouter, which also shows what the dialog keeps from the scene below. Dialogs requested
 * while one is up wait in a queue, and a press closes the current one and brings up the next
 * without a frame passing. The last test builds its own SceneManager, because the back key is
 * routed there.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "WindowServicesFixture.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"
#include "platform/scene/SceneManager.h"

namespace kp::test {
namespace {

class AlertTest : public WindowServicesTest {
 protected:
  ViewElement& Alert() { return *layer->Find("Alert"); }
  // Looks at the whole chain of parents, so a dialog under a hidden layer does not count as shown.
  bool AlertShown() { return Alert().ActiveInHierarchy(); }
  std::string Title() { return Alert().Find("Box/Title")->GetComponent<Label>()->text; }
  std::vector<std::string> Message() { return ShownLines(*Alert().Find("Box")); }
  std::vector<std::string> ButtonTexts() {
    std::vector<std::string> texts;
    // Both button elements must exist even in a one-button dialog, as the result of Find is used
    // unchecked; the unused one is told apart by being inactive.
    for (const char* name : {"Box/Button0", "Box/Button1"})
      if (ViewElement* b = Alert().Find(name); b->ActiveInHierarchy())
        texts.push_back(b->Find("Text")->GetComponent<Label>()->text);
    return texts;
  }
  // Returns what Click returns, so a false means that the button took no press. It skips hit
  // testing; PressOnScreen covers that path.
  bool Press(int button) {
    return Alert().Find("Box/Button" + std::to_string(button))->GetComponent<Button>()->Click();
  }
  // The press as the window delivers it: down and up at the button's place on the canvas.
  void PressOnScreen(InputRouter& input, int button) {
    const Vec3 at = Alert().Find("Box/Button" + std::to_string(button))->Position();
    input.PointerDown({at.x, at.y});
    input.PointerUp({at.x, at.y});
  }
};

TEST_F(AlertTest, OneButtonDialogShowsItsTextsAndRunsItsCallbackWhenPressed) {
  int pressed = 0;
  // The callback captures a local by reference, so the dialog must be answered before the test
  // body ends.
  services.alert->Show("Oh Snap!", "No Live dealer available :(", {"OK", [&] { ++pressed; }});
  ASSERT_TRUE(AlertShown());
  EXPECT_EQ(Title(), "Oh Snap!");
  EXPECT_EQ(Message(), std::vector<std::string>{"No Live dealer available :("});
  EXPECT_EQ(ButtonTexts(), std::vector<std::string>{"OK"});

  Advance(1.f);
  EXPECT_EQ(pressed, 0) << "nothing runs until the player presses";
  EXPECT_TRUE(AlertShown());
  EXPECT_TRUE(Press(0));
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(AlertShown());
  EXPECT_FALSE(Press(0)) << "a closed dialog takes no press";
  EXPECT_EQ(pressed, 1);
}

TEST_F(AlertTest, EachOfTwoButtonsRunsOnlyItsOwnCallback) {
  // Both rounds use the same dialog. The press must close it before the next Show, or the second
  // question would only be queued and the button checks would read the old one.
  for (int button : {0, 1}) {
    std::vector<std::string> ran;
    services.alert->Show("Exit", "Do you want to leave the table?",
                         {"Yes", [&] { ran.push_back("yes"); }},
                         {"No", [&] { ran.push_back("no"); }});
    EXPECT_EQ(ButtonTexts(), (std::vector<std::string>{"Yes", "No"}));
    const float yesX = Alert().Find("Box/Button0")->Position().x;
    const float noX = Alert().Find("Box/Button1")->Position().x;
    EXPECT_LT(yesX, noX) << "side by side";
    EXPECT_TRUE(Press(button));
    EXPECT_EQ(ran, std::vector<std::string>{button == 0 ? "yes" : "no"});
    EXPECT_FALSE(AlertShown());
  }
}

TEST_F(AlertTest, ScreenPressesReachTheDialogAndNeverTheSceneBelow) {
  ViewElement& scene = root->CreateChild("Scene");
  // New children go to the end and are drawn over earlier ones. The dialog layer already exists,
  // so the scene has to move to the front of the list to lie beneath it.
  scene.SetAsFirstSibling();
  ViewElement& below = scene.CreateChild("PackButton");
  // As large as the canvas, so any press the dialog lets through would land on this button and
  // raise the count.
  below.SetSize({1280.f, 720.f});
  int packs = 0;
  below.AddComponent<Button>().onClick.AddListener([&] { ++packs; });
  InputRouter input([&] { return std::vector<ViewElement*>{root.get()}; });

  int yes = 0;
  services.alert->Show("Exit", "Leave?", {"Yes", [&] { ++yes; }}, {"No", {}});
  // The canvas is centred on the origin and reaches from -640 to 640 and from -360 to 360.
  input.PointerDown({-600.f, 340.f});  // a corner of the dim, far from the box
  input.PointerUp({-600.f, 340.f});
  EXPECT_EQ(packs, 0);
  EXPECT_TRUE(AlertShown());

  PressOnScreen(input, 0);
  EXPECT_EQ(yes, 1);
  EXPECT_FALSE(AlertShown());
  // The same point as before, so only the closed dialog can explain the different outcome.
  input.PointerDown({-600.f, 340.f});
  input.PointerUp({-600.f, 340.f});
  EXPECT_EQ(packs, 1) << "with the dialog closed the scene takes presses again";
}

TEST_F(AlertTest, DialogsAskedForWhileOneIsUpFollowInOrder) {
  std::vector<std::string> ran;
  services.alert->Show("first", "1", {"OK", [&] { ran.push_back("first"); }});
  services.alert->Show("second", "2", {"OK", [&] { ran.push_back("second"); }});
  EXPECT_EQ(Title(), "first");
  Press(0);
  // No Advance comes between the press and this check: the second dialog must be up as soon as the
  // first is answered.
  ASSERT_TRUE(AlertShown());
  EXPECT_EQ(Title(), "second");
  Press(0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(AlertShown());
}

TEST_F(AlertTest, CallbackMayShowTheNextDialogAfterThoseAlreadyWaiting) {
  std::vector<std::string> titles;
  // This callback runs only at the first press, when "waiting" is already queued, so its own
  // dialog joins behind that one.
  services.alert->Show("first", "1", {"OK", [&] {
                                        services.alert->Show("from callback", "3", {"OK", {}});
                                      }});
  services.alert->Show("waiting", "2", {"OK", {}});
  // The bound of three ends the loop even if dialogs kept coming; the check after it then fails
  // instead of the test hanging.
  for (int i = 0; i < 3 && AlertShown(); ++i) {
    titles.push_back(Title());
    Press(0);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"first", "waiting", "from callback"}));
  EXPECT_FALSE(AlertShown());
}

TEST_F(AlertTest, FailingCallbackIsReportedAndTheDialogStillCloses) {
  std::string reported;
  engine.SetErrorHandler([&](const char* where, const std::exception& e) {
    reported = std::string(where) + ": " + e.what();
  });
  services.alert->Show("t", "m", {"OK", [] { throw std::runtime_error("bad number"); }});
  // Queued behind the failing dialog to show that an exception in a callback does not stop the
  // queue.
  services.alert->Show("next", "m", {"OK", {}});
  EXPECT_NO_THROW(Press(0));
  // The part before the colon is the place name handed to the error handler, the rest is the
  // exception's own text.
  EXPECT_EQ(reported, "alert button: bad number");
  EXPECT_EQ(Title(), "next");
}

TEST_F(AlertTest, ShorterMessageHidesTheLinesOfALongerOne) {
  // One word of 400 letters has no blank to break at, so it must be cut inside the word to give
  // the three or more lines expected below.
  services.alert->Show("Long", std::string(400, 'x'), {"OK", {}});
  EXPECT_GT(Message().size(), 2u);
  Press(0);
  services.alert->Show("Short", "one line", {"OK", {}});
  // The line elements of the long message may still exist, but Message collects active ones only,
  // so a leftover line would show up here.
  EXPECT_EQ(Message(), std::vector<std::string>{"one line"});
  EXPECT_EQ(ButtonTexts(), std::vector<std::string>{"OK"});
}

TEST_F(AlertTest, DialogStaysInsideTheCanvasWhateverItsMessage) {
  services.alert->Show("Huge", std::string(20000, 'w'), {"OK", {}});
  // 720 is the full height of the canvas, so 20000 letters have to be cut short rather than make
  // the box grow.
  EXPECT_LE(Alert().Find("Box")->Size().y, 720.f);
}

// The dialog is a popup of the house convention: the back key answers it with its last button
// (the "no" of a question), never the scene behind it.
TEST(AlertBackKeyTest, BackKeyAnswersTheDialogWithItsLastButton) {
  Engine engine;
  SceneManager scenes(engine);
  int sceneBacks = 0;
  scenes.Register("Table", [&](Scene& scene) { scene.SetBackAction([&] { ++sceneBacks; }); });
  scenes.LoadImmediately("Table");
  Services services;
  // The services sit under the manager's persistent root, where Back can find the open dialog
  // ahead of the scene's own back action.
  InstallWindowServices(services, scenes.PersistentRoot());
  for (int buttons : {1, 2}) {
    std::vector<std::string> ran;
    if (buttons == 1)
      services.alert->Show("You have left", "Play again?", {"OK", [&] { ran.push_back("ok"); }});
    else
      services.alert->Show("Exit", "Leave?", {"Yes", [&] { ran.push_back("yes"); }},
                           {"No", [&] { ran.push_back("no"); }});
    // Back returns true whether the dialog or the scene takes the key, so the two checks that
    // follow tell which one it was.
    EXPECT_TRUE(scenes.Back());
    EXPECT_EQ(ran, std::vector<std::string>{buttons == 1 ? "ok" : "no"});
    EXPECT_EQ(sceneBacks, 0);
  }
  EXPECT_TRUE(scenes.Back());
  EXPECT_EQ(sceneBacks, 1) << "with the dialog gone the key is the scene's again";
}

}  // namespace
}  // namespace kp::test
