#pragma once
// What every group of table push handlers shares: the table connection, the seats and controls
// it links, and the small steps the handlers repeat (finding an entry's seat, a sound, a text in
// the chosen language). A group is owned by TableHandlers and acts on its NetworkManager's scene.

#include <cstddef>
#include <functional>
#include <string_view>

namespace kp {

class GameContext;
class GameManager;
class Label;
class NetworkManager;
class PlayerController;
class PlayerElements;
class SideShowStream;
class TableElements;
class TableEvent;

class HandlerGroup {
 public:
  HandlerGroup(NetworkManager& net, SideShowStream& stream) : net(net), stream(stream) {}

 protected:
  using SeatFn = std::function<void(PlayerController&, PlayerElements&, std::size_t seat)>;

  GameContext& Context() const;
  GameManager& Manager() const;
  TableElements& Table() const;
  PlayerController& Controller(std::size_t seat) const;
  PlayerElements& Seat(std::size_t seat) const;

  // Every seat whose server position is the position of entry `pos`, in seat order.
  void ForEachSeatAt(const TableEvent& event, std::size_t pos, const SeatFn& fn) const;
  // Every seat whose player is `playerId`.
  void ForEachSeatOf(std::string_view playerId, const SeatFn& fn) const;

  void PlaySound(std::string_view name) const;
  void StopSound(std::string_view name) const;
  void Vibrate() const;
  void Language(Label* label, std::string_view hindi, std::string_view english) const;
  void DebugPrint(std::string_view message) const;

  NetworkManager& net;
  SideShowStream& stream;
};

}  // namespace kp
