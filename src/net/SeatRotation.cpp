/*
 * Turns a server seat into a scene seat.
 */
#include "net/SeatRotation.h"

namespace kp {

std::string ConvertPlayersPosition(std::string_view position, std::int64_t localPlayerPosition) {
  if (localPlayerPosition < 0 || localPlayerPosition > 4) return "0";
  if (position.size() != 1 || position[0] < '0' || position[0] > '4') return "2";
  const std::int64_t server = position[0] - '0';
  // The remainder keeps its sign in C++: server 0 with local 4 gives -2, which + 5 makes 3.
  const std::int64_t seat = ((server - localPlayerPosition + 2) % 5 + 5) % 5;
  return std::string(1, static_cast<char>('0' + seat));
}

}  // namespace kp
