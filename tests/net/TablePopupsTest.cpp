// The table's popups as a player meets them: modal (nothing behind an open one reacts to a
// press or a key), one at a time, closed by the back key, which with none open asks to leave;
// and a switch that would give up the player's chips in the pot asks first.

#include <algorithm>
#include <string>
#include <vector>

#include "net/NetFixture.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

// Presses and keys go through a real InputRouter instead of calling the buttons directly, since
// what an open popup holds back can only be seen on that path.
class TablePopupsTest : public NetFixture {
 protected:
  void SetUp() override {
    Connect();
    Table().tableType = "nolimit";
    SeatPlayers(0, {1, 4}, R"("isActive":"true","isBlind":"true","turn":"0","blind":"0")");
    Advance(2.1);  // the Switch button wakes two seconds after the scene starts
    // Drops what connecting and seating sent, so the tests see only the events they cause.
    socket->emitted.clear();
  }
  // Runs whole frames until the engine clock has moved on by the given seconds, overshooting by up
  // to one frame. The small tolerance avoids an extra frame from rounding, and the frame limit
  // ends the loop should the clock stand still.
  void Advance(double seconds) {
    const double until = engine.Time() + seconds;
    for (int i = 0; i < kFrameLimit && engine.Time() < until - 1e-9; ++i) Frame();
  }
  void StartGame() {
    Apply(Response("start_game", {R"({"position":"0","isActive":"true"})",
                                  R"({"position":"1","isActive":"true"})",
                                  R"({"position":"4","isActive":"true"})"}));
  }
  void MyTurn() {
    Apply(Response("user_turn",
                   {R"({"position":"0","chips":"100000","amount":"100","forcesideshow":"0"})"}));
  }
  // Presses at the button's position, so whatever the router finds there gets the press, not
  // necessarily this button. A null button fails the test but returns only from this helper, and
  // the test goes on.
  void Press(Button* button) {
    ASSERT_NE(button, nullptr);
    const Vec3 at = button->Owner().Position();
    input.PointerDown({at.x, at.y});
    input.PointerUp({at.x, at.y});
  }
  // A null panel counts as closed. A panel that is active but whose animator flag is off counts as
  // closed too; any other panel passed in needs an Animator.
  static bool IsOpen(ViewElement* panel) {
    return panel && panel->ActiveInHierarchy() && panel->GetComponent<Animator>()->GetBool("isopen");
  }
  // Looks through everything emitted since the list was last cleared, so clear it first to ask
  // about a single press.
  bool Sent(const std::string& event) const {
    const auto names = EmittedEvents();
    return std::find(names.begin(), names.end(), event) != names.end();
  }

  // The roots are gathered anew at each call, so a scene change is followed. The router gets the
  // same popup stack that scenes uses, which is how it learns of open panels.
  InputRouter input{[this] {
                      std::vector<ViewElement*> roots;
                      if (Scene* s = scenes.ActiveScene()) roots.push_back(&s->Root());
                      roots.push_back(&scenes.PersistentRoot());
                      return roots;
                    },
                    &scenes.Popups()};
};

TEST_F(TablePopupsTest, NothingBehindTheOpenLeaveDialogReactsToPressesOrKeys) {
  StartGame();
  // With the turn given, pack and chaal are possible moves, so an empty list of events below is
  // the dialog's doing.
  MyTurn();
  Press(view.leaveButton);
  ASSERT_TRUE(IsOpen(Table().leaveCanvas));
  Press(Table().switchButton);
  Press(Table().packButton);
  Press(view.chatButton);
  EXPECT_FALSE(input.Key("p"));
  EXPECT_FALSE(input.Key("c"));
  EXPECT_TRUE(socket->emitted.empty()) << "no move went out from behind the dialog";
  EXPECT_FALSE(IsOpen(Table().chatCanvas));
  EXPECT_TRUE(IsOpen(Table().leaveCanvas));

  Press(view.leaveCancelButton);
  EXPECT_FALSE(IsOpen(Table().leaveCanvas));
  // The same key answered false above, which shows that the dialog held it back and not that it
  // had no binding.
  EXPECT_TRUE(input.Key("p"));
  EXPECT_TRUE(Sent("pack")) << "with the dialog closed the key is the Pack button's";
}

TEST_F(TablePopupsTest, KeysReachTheSameMovesAsClicks) {
  StartGame();
  MyTurn();
  struct Case {
    const char* key;
    const char* event;
  };
  for (const Case& c : {Case{"c", "play_chaal"}, Case{"s", "user_show"}, Case{"v", "view_cards"}}) {
    socket->emitted.clear();
    // Every key gets a cleared list and a fresh turn, so none depends on what the key before it
    // did.
    MyTurn();
    EXPECT_TRUE(input.Key(c.key)) << c.key;
    EXPECT_TRUE(Sent(c.event)) << c.key;
  }
}

TEST_F(TablePopupsTest, OnePanelAtATime) {
  Press(view.chatButton);
  ASSERT_TRUE(IsOpen(Table().chatCanvas));
  Press(Seat(2).giftButton->GetComponent<Button>());
  EXPECT_FALSE(IsOpen(Table().emojiGO)) << "the open chat panel took the press";
  Seat(2).OpenItemsWindow();  // opened all the same, as code may
  EXPECT_TRUE(IsOpen(Table().emojiGO));
  EXPECT_FALSE(IsOpen(Table().chatCanvas)) << "chat and emoji panels never overlap";
}

TEST_F(TablePopupsTest, BackKeyClosesTheTopPanelThenAsksToLeave) {
  Press(view.chatButton);
  // Drops the sound of opening, because the comparison below wants exactly one sound.
  fakes->audio->played.clear();
  // Three presses walk through the states: the first closes the chat, the second opens the leave
  // dialog, the third closes it again.
  EXPECT_TRUE(scenes.Back());
  EXPECT_FALSE(IsOpen(Table().chatCanvas));
  EXPECT_EQ(fakes->audio->played, std::vector<std::string>{"close-popup"});
  EXPECT_FALSE(IsOpen(Table().leaveCanvas));

  EXPECT_TRUE(scenes.Back());
  EXPECT_TRUE(IsOpen(Table().leaveCanvas)) << "with no panel open the back key asks to leave";
  EXPECT_FALSE(Sent("leave_table")) << "asks, never leaves at once";
  EXPECT_TRUE(scenes.Back());
  EXPECT_FALSE(IsOpen(Table().leaveCanvas));
}

TEST_F(TablePopupsTest, SwitchBeforeTheGameGoesAtOnce) {
  Press(Table().switchButton);
  EXPECT_TRUE(Sent("switch_table")) << "before the game nothing is at stake";
  EXPECT_FALSE(IsOpen(Table().switchCanvas));
}

TEST_F(TablePopupsTest, SwitchMidHandAsksAndGoesOnlyWhenConfirmed) {
  // Only the started game separates this from the test above, where the same press switches at
  // once.
  StartGame();
  Press(Table().switchButton);
  EXPECT_FALSE(Sent("switch_table"));
  ASSERT_TRUE(IsOpen(Table().switchCanvas));
  Press(view.switchConfirmButton);
  EXPECT_TRUE(Sent("switch_table"));
  EXPECT_FALSE(IsOpen(Table().switchCanvas));
}

TEST_F(TablePopupsTest, EnterSendsTheChatLineAndTheLimitIsShown) {
  Press(view.chatButton);
  InputField& field = *Table().chatInputField;
  const Vec3 at = field.Owner().Position();
  // The field takes typed text only once it has the focus, so it is pressed first and the focus is
  // asserted before typing.
  input.PointerDown({at.x, at.y});
  input.PointerUp({at.x, at.y});
  ASSERT_EQ(input.Focused(), &field);
  input.Text("Hello all");
  input.Enter();
  ASSERT_TRUE(Sent("send_message"));
  // The payload is encrypted on the wire, so it is decrypted before the search.
  EXPECT_NE(Decrypted(socket->emitted.back()).find("Hello all"), std::string::npos);

  const Label& count = *Table().chatCanvas->Find("Count")->GetComponent<Label>();
  EXPECT_EQ(count.text, "9/60");
  // More characters than the limit of 60 allows, whatever the field held before.
  input.Text(std::string(70, 'x'));
  EXPECT_EQ(field.Text().size(), 60u);
  EXPECT_EQ(count.text, "60/60  (limit)") << "the cut is shown, not silent";
}

}  // namespace
}  // namespace kp::test
