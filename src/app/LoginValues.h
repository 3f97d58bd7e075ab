#pragma once
// The values of a login answer that the global state keeps for the screens after the login:
// chips, force side shows, VIP, the time to the next daily bonus, the slots' highest stake and pay table. Until the login scene
// exists this is the app's own way from "onUserLogin" to the global state.

namespace kp {

class GameManager;
struct PlayerDataResponse;

namespace LoginValues {
// A value that does not parse leaves its field as it was.
void Apply(GameManager& gm, const PlayerDataResponse& me);
}

}  // namespace kp
