/*
 * Gives the handler groups their access to the scene and runs callbacks on matching seats. The
 * accessors follow pointers held by NetworkManager without a check, so a group can be used only
 * once StartConnection has set the table elements and players, and the game manager exists. The
 * seat searches call back at once, in seat order, and go on after a match.
 */
#include "net/HandlerGroup.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "net/NetworkManager.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableEvent.h"

namespace kp {

GameContext& HandlerGroup::Context() const { return net.Context(); }
GameManager& HandlerGroup::Manager() const { return *net.Context().gameManager; }
TableElements& HandlerGroup::Table() const { return *net.tableElements; }

PlayerController& HandlerGroup::Controller(std::size_t seat) const {
  // at() throws std::out_of_range for a seat number past the array.
  return *net.players->_players.at(seat).pController;
}

PlayerElements& HandlerGroup::Seat(std::size_t seat) const { return *Controller(seat).pElements; }

void HandlerGroup::ForEachSeatAt(const TableEvent& event, std::size_t pos, const SeatFn& fn) const {
  const std::string& position = event.Entry(pos).position;
  // An entry without a position would otherwise act on every empty seat.
  if (position.empty()) return;
  for (std::size_t seat = 0; seat < GetPlayersWithPosition::kSeatCount; ++seat) {
    PlayerController& controller = Controller(seat);
    if (controller.pElements->position == position) fn(controller, *controller.pElements, seat);
  }
}

void HandlerGroup::ForEachSeatOf(std::string_view playerId, const SeatFn& fn) const {
  // An empty id would match each seat whose own playerID is empty.
  if (playerId.empty()) return;
  for (std::size_t seat = 0; seat < GetPlayersWithPosition::kSeatCount; ++seat) {
    PlayerController& controller = Controller(seat);
    if (controller.pElements->playerID == playerId) fn(controller, *controller.pElements, seat);
  }
}

void HandlerGroup::PlaySound(std::string_view name) const {
  // Sound is optional: with none set, the request is dropped.
  if (Context().sound) Context().sound->PlaySound(name);
}

void HandlerGroup::StopSound(std::string_view name) const {
  if (Context().sound) Context().sound->StopSound(name);
}

void HandlerGroup::Vibrate() const {
  if (Context().sound) Context().sound->PlayVibration();
}

void HandlerGroup::Language(Label* label, std::string_view hindi, std::string_view english) const {
  // Callers may pass a label that is not there.
  if (label) Manager().LanguageConverter(*label, hindi, english);
}

void HandlerGroup::DebugPrint(std::string_view message) const { net.DebugPrint(message); }

}  // namespace kp
