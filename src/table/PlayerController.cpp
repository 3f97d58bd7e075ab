/*
 * Hands one PlayerElements pointer to the seat's state objects, so what one state changes in the
 * record is what the next one finds. A state added to the class needs its own line in this
 * constructor.
 */
#include "table/PlayerController.h"

#include "table/PlayerElements.h"

namespace kp {

PlayerController::PlayerController(PlayerElements& elements) : pElements(&elements) {
    notSittingState.playerElements = pElements;
    waitForGameToStartState.playerElements = pElements;
    gameStartsState.playerElements = pElements;
    waitForMyTurnState.playerElements = pElements;
    myTurnState.playerElements = pElements;
    sideShowState.playerElements = pElements;
    forceSideShowState.playerElements = pElements;
    packState.playerElements = pElements;
    potLimitOverState.playerElements = pElements;
    gameWinState.playerElements = pElements;
    gameFinishedState.playerElements = pElements;
    userShowState.playerElements = pElements;
}

}  // namespace kp
