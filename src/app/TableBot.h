#pragma once
// The local seat's player in autoplay: once in a while it looks at the table like a player
// would and presses one control that a player could press (shown, interactable buttons and
// toggles only): it answers side shows, picks a variation, looks at its cards now and then, and
// at its turn shows, raises, bets or packs. It never calls a move directly.
//
// Made by Autoplay for each opening of the table scene; lives no longer than that scene's tree.

#include <cstdint>
#include <random>

#include "platform/core/Subscription.h"
#include "scenes/TableSceneBuilder.h"

namespace kp {

class Engine;

class TableBot {
 public:
  TableBot(Engine& engine, const TableSceneView& view, std::uint32_t seed);

  void Think();

  int presses = 0;

 private:
  bool Chance(double p);
  bool AnswerSideShow();
  bool ChooseVariation();
  bool PlayTurn();

  Engine& engine_;
  TableSceneView view_;
  std::mt19937 random_;
  double nextLook_ = 0;
  Subscription update_;
};

}  // namespace kp
