/*
 * Deactivates the seats' panels one by one, skipping null panels and leaving playerID and other
 * fields untouched.
 */
#include "table/GetPlayersWithPosition.h"

#include "platform/scene/ViewElement.h"

namespace kp {

void GetPlayersWithPosition::ResetPlayers() {
    for (Players& seat : _players) {
        if (seat.playerPanelObject) seat.playerPanelObject->SetActive(false);
    }
}

}  // namespace kp
