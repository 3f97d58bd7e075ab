#include "app/LoginValues.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "backend/GameManager.h"
#include "format/WholeNumber.h"
#include "wire/PlayerData.h"

namespace kp::LoginValues {

namespace {

void ReadWhole(const std::string& text, std::int64_t& into) {
  if (const auto value = WholeNumber(text)) into = *value;
}

}  // namespace

void Apply(GameManager& gm, const PlayerDataResponse& me) {
  ReadWhole(me.chips, gm.localPlayerChips);
  ReadWhole(me.forcesideshow, gm.localPlayerForceSideshow);
  ReadWhole(me.maxSlotChaalAmount, gm.maxSlotsChaalAmount);
  gm.isVIP = me.vip == "1";
  // The seconds until the next daily bonus; none left is the marker of a bonus to claim.
  float bonusIn = 0;
  std::from_chars(me.lastbonus.data(), me.lastbonus.data() + me.lastbonus.size(), bonusIn);
  gm.lastbonusTime = bonusIn > 0 ? bonusIn : 14400.f;
  gm.slotPair = me.slotRewards.slotPair;
  gm.slotColor = me.slotRewards.slotColor;
  gm.slotSeq = me.slotRewards.slotSeq;
  gm.slotPureSeq = me.slotRewards.slotPureSeq;
  gm.slotTrail = me.slotRewards.slotTrail;
}

}  // namespace kp::LoginValues
