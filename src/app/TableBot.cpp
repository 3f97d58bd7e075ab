/*
 * Polls the table on engine time and tries three answers in a fixed order: an open side show, an
 * open variation choice, then the turn. The first that presses something ends the look and
 * lengthens the wait before the next. Chance draws come from one seeded generator, so the choices
 * depend on the seed and on what each look finds.
 */
#include "app/TableBot.h"

#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {

namespace {

constexpr double kLookEvery = 0.35;  // s of game time between two looks at the table
constexpr double kAfterPress = 0.6;  // s to let the answer to a press come back

bool Press(Button* button) { return button && button->Click(); }

bool Shown(const ViewElement* element) { return element && element->ActiveInHierarchy(); }

}  // namespace

TableBot::TableBot(Engine& engine, const TableSceneView& view, std::uint32_t seed)
    : engine_(engine), view_(view), random_(seed) {
  update_ = engine.AddUpdate([this] { Think(); });
}

bool TableBot::Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

void TableBot::Think() {
  if (engine_.Time() < nextLook_) return;
  nextLook_ = engine_.Time() + kLookEvery;
  if (AnswerSideShow() || ChooseVariation() || PlayTurn()) {
    ++presses;
    // A look at 10.0 s that pressed something is followed by one at 10.6 s instead of 10.35 s.
    nextLook_ = engine_.Time() + kAfterPress;
  }
}

bool TableBot::AnswerSideShow() {
  const TableElements& t = *view_.tableElements;
  if (!Shown(t.sideShowPanelGO)) return false;
  return Chance(0.8) ? Press(t.acceptSideShowButton) : Press(t.declineSideShowButton);
}

bool TableBot::ChooseVariation() {
  const ViewElement* chooser = view_.tableElements->selectVariationCanvas;
  const Animator* open = chooser ? chooser->GetComponent<Animator>() : nullptr;
  if (!open || !open->GetBool("isopen") || view_.variationButtons.empty()) return false;
  // Both bounds are included, so four buttons give 0 to 3; the empty check above keeps size() - 1
  // from wrapping around.
  std::uniform_int_distribution<std::size_t> pick(0, view_.variationButtons.size() - 1);
  return Press(view_.variationButtons[pick(random_)]);
}

bool TableBot::PlayTurn() {
  TableElements& t = *view_.tableElements;
  PlayerElements& me =
      *view_.players->_players[GetPlayersWithPosition::kLocalSeat].pController->pElements;
  const bool myTurn = Shown(t.chaalMenuGO);
  // The chance is drawn again at each look, and a press that fails falls through to the moves
  // below.
  if (Shown(me.viewCardButton) && Chance(myTurn ? 0.5 : 0.1))
    if (Press(me.viewCardButton->GetComponent<Button>())) return true;
  if (!myTurn) {
    Toggle* preselect = t.chaalButtonToggle;
    // A toggle already on is left alone, since another click would switch it back off.
    return Shown(t.chaalNONMenuGO) && preselect && !preselect->IsOn() && Chance(0.05) &&
           preselect->Click();
  }
  // Shows and side shows end a game sooner than bets do, and a test run is made of whole games.
  if (Chance(0.8) && Press(t.showButton)) return true;
  // With the show button pressable, a turn that gets here shows 80% of the time and packs 1% (0.2
  // x 0.05). Without it the draw is spent for nothing, and packing rises to 5%.
  if (Chance(0.05) && Press(t.packButton)) return true;
  // The raise does not end the turn: the bet follows in the same look, and both count as one in
  // presses. Packing is the last resort when betting is not possible.
  if (Chance(0.2)) Press(t.increaseButton);
  if (Press(t.chaalButton)) return true;
  return Press(t.packButton);
}

}  // namespace kp
