#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/scene/Component.h"

namespace kp {

class PlayerController;
class ViewElement;

// One seat of the table: which player was last placed on it and its fixed index. A plain record
// held by GetPlayersWithPosition; the pointers point into the seat's own part of the tree.
struct Players {
    std::string playerID;
    std::string localPosition;  // "0" to "4", fixed with the scene
    ViewElement* playerInviteObject = nullptr;
    ViewElement* playerPanelObject = nullptr;  // hidden: the seat is empty
    PlayerController* pController = nullptr;
};

// The five seats of the table scene, index 0 to 4; the local player always sits on seat 2.
// A component of the seats' common element (made by TableSceneBuilder); dies with the scene.
class GetPlayersWithPosition : public Component {
public:
    static constexpr std::size_t kSeatCount = 5;
    static constexpr std::size_t kLocalSeat = 2;

    std::array<Players, kSeatCount> _players{};

    // Hides every seat's panel: the table opens with every seat empty.
    void ResetPlayers();
};

}  // namespace kp
