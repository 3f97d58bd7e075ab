#pragma once
// Where the players of the server's table sit in this scene: the local player always on seat 2,
// the server seats after his on 3 and 4, the ones before him wrapping round to 0 and 1.

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

// The scene seat ("0" to "4") of server seat `position` when the local player sits at server
// seat `localPlayerPosition`: (position - local + 2) mod 5. A position that is not one of the
// five digits gives "2"; a local seat outside 0 to 4 gives "0" whatever the position.
std::string ConvertPlayersPosition(std::string_view position, std::int64_t localPlayerPosition);

}  // namespace kp
