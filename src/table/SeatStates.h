#pragma once

namespace kp {

class PlayerElements;

// The twelve points of a game a seat can be at. A seat has no state variable: it is at a point
// because the dispatcher last called that point's operation for it, and the seat's view and
// flags are the whole of its state. Each object is held by its seat's PlayerController and
// acts on that seat's record (`playerElements`, linked by the controller) and on the one table
// control object of the scene, whichever seat calls it.

class State_Not_Sitting {
public:
    PlayerElements* playerElements = nullptr;
    void NotSitting(bool isFirstTime);
};

class State_Wait_For_Game_T0_Start {
public:
    PlayerElements* playerElements = nullptr;
    void WaitForGameToStart();
};

class State_Game_Starts {
public:
    PlayerElements* playerElements = nullptr;
    void GameStarts();
};

class State_Wait_For_My_Turn {
public:
    PlayerElements* playerElements = nullptr;
    void WaitForMyTurn();
    // Keeps a shown side-show answer panel.
    void WaitForMyTurnForSS();
    void StopTimer();
};

class State_My_Turn {
public:
    PlayerElements* playerElements = nullptr;
    void StartTimer();
    // Only for the local player.
    void MyTurn();
};

class State_Side_Show {
public:
    PlayerElements* playerElements = nullptr;
    void SideShowSender();
    void SideShowReceiver();
    void SideShowAccept();
    void SideShowDecline();
};

class State_Force_Side_Show {
public:
    PlayerElements* playerElements = nullptr;
    void ForceSideShowSender();
    void ForceSideShowReceiver();
    void ForceSideShowWinner();
};

class State_Pack {
public:
    PlayerElements* playerElements = nullptr;
    void UserPack();
};

class State_Pot_Limit_Over {
public:
    PlayerElements* playerElements = nullptr;
    void PotLimitOver();
};

class State_Game_Win {
public:
    PlayerElements* playerElements = nullptr;
    void Winner();
    void WinnerCard();
};

class State_Game_Finished {
public:
    PlayerElements* playerElements = nullptr;
    void GameFinished();
};

class State_User_Show {
public:
    PlayerElements* playerElements = nullptr;
    void UserShow();
};

}  // namespace kp
