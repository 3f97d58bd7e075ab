#pragma once
// Every handler of the table pushes, grouped as the game uses them, installed into the
// dispatcher of one NetworkManager. Owned by that manager; dies with it.

#include "net/ChatGiftHandlers.h"
#include "net/GameEndHandlers.h"
#include "net/GameFlowHandlers.h"
#include "net/SeatingHandlers.h"
#include "net/ShowHandlers.h"
#include "net/SideShowStream.h"

namespace kp {

class TableHandlers {
 public:
  explicit TableHandlers(NetworkManager& net);

  SideShowStream stream;
  SeatingHandlers seating;
  GameFlowHandlers flow;
  ShowHandlers show;
  GameEndHandlers end;
  ChatGiftHandlers chatGift;
};

}  // namespace kp
