/*
 * Turns the points of a game into changes of one seat's flags, timer, colours and badges, and
 * moves the shared table controls along where the seat's owner is concerned. Every operation works
 * through playerElements, which must be linked before the first call, and those that use tElements
 * also need that pointer set on the seat. The timer flags are shared between operations:
 * StartTimer raises them, and StopSeatTimer or PotLimitOver lowers them. Some operations ignore a
 * seat that is not active, so isActive has to be up to date before they are called.
 */
#include "table/SeatStates.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"

namespace kp {
namespace {

// Stopping a seat's timer: the warnings are no longer due either.
void StopSeatTimer(PlayerElements& seat) {
    // These are the same three flags that State_My_Turn::StartTimer raises, so a flag added there
    // must be lowered here too.
    seat.isTimerRunning = false;
    seat.firstTimer = false;
    seat.secondTimer = false;
    seat.ResetPlayerTimer();
}

void Show(ViewElement* element, bool shown) {
    if (element) element->SetActive(shown);
}

// The accept or decline mark: grows in over 1 s, stays 3 s, shrinks away over 0.5 s.
void PopSideShowAnswer(ViewElement* mark) {
    if (!mark) return;
    // The scale is zeroed before the mark becomes active, so it never appears at full size before
    // growing, and a repeated answer grows from nothing again.
    mark->SetLocalScale(0.f);
    mark->SetActive(true);
    Tweens::Scale(*mark, 1.f, 1.f).SetEase(Ease::OutBack).OnComplete([mark] {
        // Chained to the end of the growth, so the 3 s count from full size and the whole showing
        // lasts 1 + 3 + 0.5 = 4.5 s. The mark stays active at scale 0 afterwards.
        Tweens::Scale(*mark, 0.f, 0.5f).SetDelay(3.f);
    });
}

}  // namespace

void State_Not_Sitting::NotSitting(bool isFirstTime) { playerElements->RemovePlayer(isFirstTime); }

// A seat waiting for the next game is coloured like a packed one until GameStarts calls
// ResetColor.
void State_Wait_For_Game_T0_Start::WaitForGameToStart() { playerElements->PackColor(); }

void State_Game_Starts::GameStarts() {
    playerElements->ResetColor();
    playerElements->CardsDistribute();
}

void State_Wait_For_My_Turn::WaitForMyTurn() {
    // There is no isLocalPlayer test here, so a call for any seat puts the shared controls into
    // their waiting form.
    playerElements->tElements->NotMyTurn();
    playerElements->ResetColor();
}

void State_Wait_For_My_Turn::WaitForMyTurnForSS() {
    playerElements->tElements->NotMyTurnSS();
    playerElements->ResetColor();
}

void State_Wait_For_My_Turn::StopTimer() { StopSeatTimer(*playerElements); }

// Arms both warnings and empties the slider, then lets the timer run. The seat's timer and
// maxTimer are left untouched.
void State_My_Turn::StartTimer() {
    PlayerElements& seat = *playerElements;
    seat.firstTimer = true;
    seat.secondTimer = true;
    if (seat.timerSlider) seat.timerSlider->SetValue(0.f);
    seat.ResetColor();
    seat.isTimerRunning = true;
}

void State_My_Turn::MyTurn() {
    if (playerElements->isLocalPlayer) playerElements->tElements->MyTurn();
}

void State_Side_Show::SideShowSender() {
    PlayerElements& seat = *playerElements;
    // An inactive sender is ignored entirely, while SideShowReceiver handles its seat without this
    // test.
    if (!seat.isActive) return;
    StopSeatTimer(seat);
    seat.ResetColor();
    if (seat.isLocalPlayer) seat.tElements->NotMyTurn();
}

void State_Side_Show::SideShowReceiver() {
    PlayerElements& seat = *playerElements;
    StopSeatTimer(seat);
    seat.ResetColor();
    if (seat.isLocalPlayer) {
        seat.tElements->NotMyTurn();
        // Must follow NotMyTurn, which hides the side-show panel; in the reverse order the local
        // player would get no panel to answer on.
        seat.tElements->OpenSideShowPanel();
    }
}

void State_Side_Show::SideShowAccept() {
    PlayerElements& seat = *playerElements;
    PopSideShowAnswer(seat.acceptSideShowGO);
    // The opposite mark is hidden so that an earlier answer does not stay beside the new one.
    Show(seat.declineSideShowGO, false);
    if (seat.isActive && seat.isLocalPlayer) seat.tElements->CloseSideShowPanel();
}

void State_Side_Show::SideShowDecline() {
    PlayerElements& seat = *playerElements;
    Show(seat.acceptSideShowGO, false);
    PopSideShowAnswer(seat.declineSideShowGO);
    if (seat.isActive && seat.isLocalPlayer) seat.tElements->CloseSideShowPanel();
}

void State_Force_Side_Show::ForceSideShowSender() {
    PlayerElements& seat = *playerElements;
    if (!seat.isActive) return;
    StopSeatTimer(seat);
    seat.ResetColor();
    if (seat.isLocalPlayer) seat.tElements->NotMyTurn();
}

// Both sides of a forced side show are treated alike: timer stopped, colours restored, and the
// action bar taken away if the seat is local.
void State_Force_Side_Show::ForceSideShowReceiver() { ForceSideShowSender(); }

void State_Force_Side_Show::ForceSideShowWinner() {
    if (URL* url = playerElements->Context().url) url->DebugPrint("Force Winner");
}

void State_Pack::UserPack() {
    PlayerElements& seat = *playerElements;
    seat.PackColor();
    seat.ResetPlayerTimer();
    // The local player loses the action bars and the button to view cards; for another player only
    // the seen badge goes, making way for the pack badge.
    if (seat.isLocalPlayer) {
        seat.tElements->UserPackLocally();
        Show(seat.viewCardButton, false);
    } else {
        Show(seat.seenGO, false);
    }
    if (ViewElement* badge = seat.packGO) {
        // Starts at zero size and upside down; the two 0.5 s tweens run together, so the badge
        // turns upright as it grows.
        badge->SetLocalScale(0.f);
        badge->SetLocalEulerAngles({0.f, 0.f, 180.f});
        badge->SetActive(true);
        Tweens::Scale(*badge, 1.f, 0.5f).SetEase(Ease::OutBack);
        Tweens::Rotate(*badge, {0.f, 0.f, 0.f}, 0.5f).SetEase(Ease::OutBack);
    }
}

void State_Pot_Limit_Over::PotLimitOver() {
    PlayerElements& seat = *playerElements;
    if (!seat.isActive) return;
    seat.isTimerRunning = seat.firstTimer = seat.secondTimer = false;
    seat.tElements->NotMyTurn();
    seat.ResetPlayerTimer();
    seat.ResetColor();
}

void State_Game_Win::Winner() {
    PlayerElements& seat = *playerElements;
    // A one-shot guard: a second call while the flag is down skips the effects and banner but
    // still resets the controls, colours and timer.
    if (seat.playWinnerAnimation) {
        seat.playWinnerAnimation = false;
        Show(seat.winGO, true);
        Show(seat.winGO_Particles, true);
        seat.PlayWinnerBanner();
    }
    seat.tElements->UserPackLocally();
    seat.ResetColor();
    seat.ResetPlayerTimer();
    if (seat.isLocalPlayer) seat.Context().PlaySound("player-winner");
}

void State_Game_Win::WinnerCard() {}

void State_Game_Finished::GameFinished() {
    PlayerElements& seat = *playerElements;
    seat.ResetPlayer();
    seat.ResetColor();
    // The table and game manager are shared, so when several seats finish, these resets run once
    // for each seat and have to bear repetition.
    seat.tElements->ResetTableElements();
    seat.Context().gameManager->ResetGameManagerAfterEveryGame();
    Show(seat.cardsGO, false);
}

void State_User_Show::UserShow() {
    PlayerElements& seat = *playerElements;
    seat.ResetPlayerTimer();
    if (seat.isActive && seat.isLocalPlayer) seat.tElements->NotMyTurn();
}

}  // namespace kp
