// The boot-amount slots from the table list, their locks, and the table search they start.

#include <gtest/gtest.h>

#include "lobby/GetBootAmount.h"
#include "lobby/OpenClosePopup.h"
#include "platform/scene/Button.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "tests/lobby/LobbyFixture.h"

namespace kp::test {
namespace {

using GameType = GetBootAmount::GameType;

// Drives the lobby menu through faked requests: a test starts the menu, answers the pending table
// list, then presses slots or private panel buttons and reads what was sent, shown or stored. The
// slots get their amounts from that answer, so it has to come before a slot is tapped. A tapped
// slot either starts a table search or, for private tables, just remembers its amount for the
// create button. A successful search or code answer writes the table's address into the shared
// `gm` object, and the scene is checked one frame later.
class TableSelectionTest : public LobbyFixture {
 protected:
  std::vector<GetBootAmount*>& Slots(GameType type) { return menu->BootAmountList(type); }
  static bool Shown(const GetBootAmount* slot) { return slot->Owner().ActiveSelf(); }
  // Reads the button's own flag rather than the lock picture, so the lock test can compare the
  // two.
  static bool Locked(const GetBootAmount* slot) {
    return !slot->Owner().GetComponent<Button>()->interactable;
  }
  // A fatal assertion in a helper ends the helper, not the calling test. A locked slot refuses the
  // click, so this suits slots whose amount the chips cover.
  void Tap(GetBootAmount* slot) { ASSERT_TRUE(slot->Owner().GetComponent<Button>()->Click()); }
  void OpenPrivatePanel() { view.privatePanel->OpenPopup(); }
};

TEST_F(TableSelectionTest, TheListFillsEachKindsSlotsInOrderAndLeavesTheRest) {
  StartMenu();
  EXPECT_EQ(Pending("tableList")->json, R"({"playerId":"p1"})");
  // The limit kind comes twice, OLC holds two texts that are no numbers, nolimit has one amount
  // more than it has slots, and variation_limit is absent. The entries behind holdem must still be
  // read.
  Answer("tableList", R"({"status":"success","response":[
      {"type":"limit","bootAmount":["100","2500","1000"]},
      {"type":"holdem","bootAmount":["5"]},
      {"type":"OLC","bootAmount":["1000","x12","","5000"]},
      {"type":"nolimit","bootAmount":["500","1000","5000","10000","50000","100000","9"]},
      {"type":"limit","bootAmount":["200"]}]})");
  const auto& limit = Slots(GameType::Limit);
  ASSERT_EQ(limit.size(), 6u);
  // The second limit entry has a single amount, so it rewrites slot 0 from 100 to 200, while slots
  // 1 and 2 keep 2500 and 1000 from the first entry.
  EXPECT_EQ(limit[0]->bootAmount, "200") << "a kind named twice: the later amounts win their slots";
  EXPECT_EQ(limit[0]->bootAmountText->text, "200");
  // Just the label is shortened: 2500 reads 2.5K here, while `bootAmount` keeps plain digits, as
  // the 1000 in the next slot shows.
  EXPECT_EQ(limit[1]->bootAmountText->text, "2.5K");
  EXPECT_EQ(limit[2]->bootAmount, "1000");
  EXPECT_TRUE(Shown(limit[2]));
  EXPECT_FALSE(Shown(limit[3])) << "a slot past the last amount stays as the scene set it";
  // Amounts that are no whole number leave their slots hidden; the next one takes its own slot.
  const auto& olc = Slots(GameType::Tournament);
  // The type text OLC fills the Tournament list. An amount keeps its index: "x12" hides slot 1 and
  // the empty text hides slot 2, and 5000 does not move up to fill the gap.
  EXPECT_TRUE(Shown(olc[0]));
  EXPECT_FALSE(Shown(olc[1]));
  EXPECT_FALSE(Shown(olc[2]));
  // Six amounts fill the six no-limit slots; the seventh has no slot.
  for (GetBootAmount* slot : Slots(GameType::NoLimit)) EXPECT_TRUE(Shown(slot));
  // The last slot holds the sixth amount, so the seventh, 9, neither replaced it nor made the list
  // grow.
  EXPECT_EQ(Slots(GameType::NoLimit).back()->bootAmount, "100000");
  // A kind the server left out keeps its slots hidden.
  for (GetBootAmount* slot : Slots(GameType::Variation_Limit)) EXPECT_FALSE(Shown(slot));
}

TEST_F(TableSelectionTest, ASlotIsLockedWhileTheChipsAreBelowItsAmount) {
  struct Case {
    std::int64_t chips;
    bool locked;
  };
  // The slot costs 1000: 999 is one short and locks it, exactly 1000 opens it. Zero counts as a
  // real balance, not as one still unknown.
  for (const Case c : {Case{999, true}, Case{1000, false}, Case{1001, false}, Case{0, true}}) {
    SCOPED_TRACE(c.chips);
    // The balance is set before the menu starts, so it is in place when the answer fills the slot
    // and decides the lock.
    gm->localPlayerChips = c.chips;
    StartMenu();
    Answer("tableList", R"({"status":"success","response":[{"type":"limit","bootAmount":["1000"]}]})");
    GetBootAmount* slot = Slots(GameType::Limit)[0];
    // The button flag, the lock picture and the result of a click are three signs of one lock and
    // have to agree.
    EXPECT_EQ(Locked(slot), c.locked);
    EXPECT_EQ(slot->lockImageGO->ActiveSelf(), c.locked);
    EXPECT_EQ(slot->Owner().GetComponent<Button>()->Click(), !c.locked);
  }
}

TEST_F(TableSelectionTest, EachKindSearchesWithItsTypeAndTheTournamentAlwaysAtAThousand) {
  StartMenu();
  Answer("tableList", R"({"status":"success","response":[
      {"type":"limit","bootAmount":["500"]},{"type":"nolimit","bootAmount":["1000"]},
      {"type":"OLC","bootAmount":["5000"]},{"type":"variation_limit","bootAmount":["100"]},
      {"type":"variation_nolimit","bootAmount":["10000"]}]})");
  // The tournament row is the odd one: its slot was filled with 5000, yet the request must carry
  // 1000. The other rows send the amount their slot was given.
  const struct {
    GameType type;
    const char* request;
  } cases[] = {
      {GameType::Limit, R"({"playerId":"p1","type":"limit","bootAmount":"500"})"},
      {GameType::NoLimit, R"({"playerId":"p1","type":"nolimit","bootAmount":"1000"})"},
      {GameType::Tournament, R"({"playerId":"p1","type":"OLC","bootAmount":"1000"})"},
      {GameType::Variation_Limit, R"({"playerId":"p1","type":"variation_limit","bootAmount":"100"})"},
      {GameType::Variation_NoLimit, R"({"playerId":"p1","type":"variation_nolimit","bootAmount":"10000"})"},
  };
  for (const auto& c : cases) {
    Tap(Slots(c.type)[0]);
    ASSERT_TRUE(Pending("findTable"));
    EXPECT_EQ(Pending("findTable")->json, c.request);
    // Ends this search before the next slot is tapped, so the next `Pending` finds the request of
    // its own kind.
    http.Fail(Pending("findTable")->id, "offline");
    Frames(1);
  }
}

TEST_F(TableSelectionTest, AFoundTableIsStoredAndOpensARefusalAlertsAndStays) {
  StartMenu();
  Answer("tableList", R"({"status":"success","response":[{"type":"limit","bootAmount":["500"]}]})");
  Tap(Slots(GameType::Limit)[0]);
  // The loading canvas comes up with the tap, before any answer; the refusal below has to take it
  // down again.
  EXPECT_TRUE(gm->loadingCanvas->IsShown());
  Answer("findTable", R"({"status":"error","popupMessageBody":"No table free"})");
  ASSERT_EQ(fakes->alert->dialogs.size(), 1u);
  EXPECT_EQ(fakes->alert->dialogs[0].title, "Oh Snap!");
  EXPECT_EQ(fakes->alert->dialogs[0].message, "No table free");
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  EXPECT_EQ(scenes.ActiveName(), "LoadingScene");

  // The same slot is tapped a second time, so a refusal must leave its button usable.
  Tap(Slots(GameType::Limit)[0]);
  Answer("findTable", R"({"status":"success","response":{"host":"10.0.0.5","port":"3001",
      "tbid":"tb9","type":"limit","tblBootedAmount":"500","proto":"wss"}})");
  // The values arrive as strings and are kept so, the port included.
  EXPECT_EQ(gm->host, "10.0.0.5");
  EXPECT_EQ(gm->port, "3001");
  EXPECT_EQ(gm->tbid, "tb9");
  EXPECT_EQ(gm->type, "limit");
  EXPECT_EQ(gm->tblBootedAmount, "500");
  // The scene is read after one frame, so the change may be completed by the frame loop rather
  // than inside the answer.
  Frames(1);
  EXPECT_EQ(scenes.ActiveName(), "TableScene");
}

TEST_F(TableSelectionTest, APrivateSlotOnlyChoosesTheAmountUntilItsPanelShowsAgain) {
  StartMenu();
  Answer("tableList", R"({"status":"success","response":[{"type":"private","bootAmount":["100","500"]}]})");
  OpenPrivatePanel();
  view.createPrivateButton->Click();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Please select any boot amount"});
  EXPECT_EQ(Requests("findTable"), 0);

  // Index 1 is the slot with 500. The tap is silent, and the amount turns up in the request of the
  // create button below.
  Tap(Slots(GameType::Private)[1]);
  EXPECT_EQ(Requests("findTable"), 0) << "a private slot sends nothing";
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  view.createPrivateButton->Click();
  EXPECT_EQ(Pending("findTable")->json, R"({"playerId":"p1","type":"private","bootAmount":"500"})");
  http.Fail(Pending("findTable")->id, "offline");

  // Shown again, the slots forget the choice.
  view.privatePanel->ClosePopup();
  OpenPrivatePanel();
  // Waits out the toast guard, which could otherwise hold back the next message.
  Seconds(4);
  view.createPrivateButton->Click();
  EXPECT_EQ(Toasts().back(), "Please select any boot amount");
  // The count is still the one request from before the panel was closed, so the forgotten choice
  // sent nothing.
  EXPECT_EQ(Requests("findTable"), 1);
}

TEST_F(TableSelectionTest, ThePreviousPrivateTableNeedsAStoredAmount) {
  StartMenu();
  OpenPrivatePanel();
  view.previousTableButton->Click();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Table not found"});
  EXPECT_EQ(Requests("findTable"), 0);
  // Stored after the menu started and after a first press, so the amount must be looked up at each
  // press. No table list was answered: this path does not need the slots.
  store.SetString("PreviousBootAmount", "5000");
  view.previousTableButton->Click();
  EXPECT_EQ(Pending("findTable")->json, R"({"playerId":"p1","type":"private","bootAmount":"5000"})");
}

TEST_F(TableSelectionTest, JoiningByCodeChecksTheCodeAndTakesOnlyTheTablesAddress) {
  StartMenu();
  // Set to differ from the "private" and "5000" in the later answer, so that finding them
  // unchanged proves the answer did not overwrite them.
  gm->type = "limit";
  gm->tblBootedAmount = "100";
  OpenPrivatePanel();
  view.joinPrivateButton->Click();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Please enter code..."});
  EXPECT_EQ(Requests("private_table_code"), 0);
  // An empty code is turned away before the loading canvas is shown.
  EXPECT_FALSE(gm->loadingCanvas->IsShown());

  view.codeInput->SetText("999999");
  view.joinPrivateButton->Click();
  EXPECT_EQ(Pending("private_table_code")->json, R"({"playerId":"p1","code":"999999"})");
  Seconds(4);
  Answer("private_table_code", R"({"status":"error","popupMessageBody":"Table not found"})");
  EXPECT_EQ(Toasts().back(), "Table not found");
  EXPECT_FALSE(gm->loadingCanvas->IsShown());
  EXPECT_EQ(scenes.ActiveName(), "LoadingScene");

  // The field is not filled again: the refused code is still in it and goes out a second time.
  view.joinPrivateButton->Click();
  Answer("private_table_code", R"({"status":"success","response":{"host":"h","port":"7",
      "tbid":"tb2","type":"private","tblBootedAmount":"5000"}})");
  EXPECT_EQ(gm->tbid, "tb2");
  EXPECT_EQ(gm->host, "h");
  EXPECT_EQ(gm->type, "limit");
  EXPECT_EQ(gm->tblBootedAmount, "100");
  Frames(1);
  EXPECT_EQ(scenes.ActiveName(), "TableScene");
}

TEST_F(TableSelectionTest, OnlyACodeOfLettersAndDigitsCutToItsLimitIsSent) {
  StartMenu();
  OpenPrivatePanel();
  // A line break, a space, JSON punctuation and a control character; each is refused as a whole,
  // not stripped down to its digits.
  for (const std::string bad : {"12\n34", "12 34", "\"}", "12\x01"}) {
    view.codeInput->SetText(bad);
    ASSERT_TRUE(view.joinPrivateButton->Click());
    EXPECT_EQ(Toasts().back(), "Please enter a valid code.");
    // Each round expects the same message, so the toast guard has to run out in between.
    Seconds(4);
  }
  EXPECT_EQ(Requests("private_table_code"), 0);
  // Too long is not invalid: 10000 sevens are cut to the first 16 and sent.
  view.codeInput->SetText(std::string(10000, '7'));
  ASSERT_TRUE(view.joinPrivateButton->Click());
  ASSERT_TRUE(Pending("private_table_code"));
  EXPECT_EQ(Pending("private_table_code")->json, R"({"playerId":"p1","code":")" + std::string(16, '7') + R"("})");
}

}  // namespace
}  // namespace kp::test
