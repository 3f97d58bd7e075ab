#pragma once

#include "platform/scene/Component.h"
#include "table/SeatStates.h"

namespace kp {

class PlayerElements;

// One seat's controller: its record and view, and its twelve state objects, each bound to that
// same record. A component of the seat's element, next to the PlayerElements it binds; it dies
// with the table scene.
class PlayerController : public Component {
public:
    explicit PlayerController(PlayerElements& elements);

    PlayerElements* pElements;
    State_Not_Sitting notSittingState;
    State_Wait_For_Game_T0_Start waitForGameToStartState;
    State_Game_Starts gameStartsState;
    State_Wait_For_My_Turn waitForMyTurnState;
    State_My_Turn myTurnState;
    State_Side_Show sideShowState;
    State_Force_Side_Show forceSideShowState;
    State_Pack packState;
    State_Pot_Limit_Over potLimitOverState;
    State_Game_Win gameWinState;
    State_Game_Finished gameFinishedState;
    State_User_Show userShowState;
};

}  // namespace kp
