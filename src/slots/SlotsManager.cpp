/*
 * Drives a spin as a chain of callbacks: a press locks the buttons and sends the stake, the answer
 * is read whole into a Spin, the reels turn to it, and the last reel to stop shows the result.
 * Then either the buttons come back or, in a series, the next spin is scheduled. The flag
 * isPlayingAutoBet ties the chain together: it picks the spin button's face and is read again when
 * the reels stop, which is how a press on STOP takes effect. The balance lives in the game
 * manager, and the stake and spin count live here. Answered, refused and failed spins alike end in
 * Report.
 */
#include "slots/SlotsManager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/URL.h"
#include "format/NumberFormat.h"
#include "format/WholeNumber.h"
#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"
#include "wire/PlayerData.h"

namespace kp {

namespace {

// The order is the order of the cards along a strip: a word's index sets its reel position, so
// moving an entry turns the reels to the wrong card.
constexpr std::array<std::string_view, 13> kRanks = {
    "ace", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "ten", "jack", "queen", "king"};
// The first suit is also the strip PlaySlots puts back after a neutral face.
constexpr std::array<std::string_view, 4> kSuits = {"heart", "spade", "club", "diamond"};
// Thirteen steps come to 11.999, less than kReelTurn, so a later spin's target lies above an
// earlier one's whatever the cards, and the reels keep turning the same way.
constexpr float kRankStep = 0.923f;
constexpr float kReelSeconds = 5.f;
constexpr float kReelOvershoot = 0.2f;
constexpr const char* kSomethingWrong = "Oh Snap! Something went wrong :(";

void SetUsable(Button* button, bool usable) {
  if (button) button->interactable = usable;
}

void Show(Label* label, std::string text) {
  if (label) label->text = std::move(text);
}

}  // namespace

SlotsManager::SlotsManager(GameContext& context) : context_(context) {}

// Positions count from one, so "three" at index 2 gives 0.923 * 3 = 2.769, and 0 stays free to
// mean an unknown word.
float SlotsManager::RankPosition(std::string_view rank) {
  for (std::size_t k = 0; k < kRanks.size(); ++k)
    if (kRanks[k] == rank) return kRankStep * static_cast<float>(k + 1);
  return 0.f;
}

std::string SlotsManager::SuitStrip(std::string_view suit) {
  for (std::string_view s : kSuits)
    if (s == suit) return "reel:" + std::string(s);
  return {};
}

// Read from the game manager at each call, so a balance that an answer has just replaced counts at
// once in the stake checks.
std::int64_t SlotsManager::Chips() const { return context_.gameManager->localPlayerChips; }

// Offset and gameIndex start over together: with the reels on the ace at 0.923 and the index at 0,
// a first spin to a king runs to 13 + 11.999 = 24.999.
void SlotsManager::StartScene() {
  if (LoadingCanvas* loading = context_.gameManager->loadingCanvas) loading->LoadingState(false, false);
  for (Image* reel : Reels())
    if (reel) reel->textureOffset = {0.f, kRankStep};
  gameIndex = 0;
  AssignValues();
  PlaySlots();
  const GameManager& gm = *context_.gameManager;
  Show(pairText, gm.slotPair + "x");
  Show(colorText, gm.slotColor + "x");
  Show(seqText, gm.slotSeq + "x");
  Show(pureSeqText, gm.slotPureSeq + "x");
  Show(trailText, gm.slotTrail + "x");
}

// The balance check comes last because it must override the button states set before it. With less
// than the minimum stake, and no series running, the spin button is locked too.
void SlotsManager::AssignValues() {
  Show(chipsText, NumberFormat::FormatNumberOnTable(Chips()));
  numberOfSpins = 10;
  ShowSpins();
  betAmount = kMinimumStake;
  ShowStake();
  SetUsable(betAmountDecreaseButton, false);
  if (Chips() < kMinimumStake) DisableAllButtons();
}

void SlotsManager::PlaySlots() {
  // The reel takes its strip again: a spin that ended on the neutral face shows cards again.
  for (Image* reel : Reels())
    if (reel && reel->sprite == kNeutralStrip) reel->sprite = SuitStrip(kSuits[0]);
  // The effects of a win stay on after the spin ends and are put out here, as the next one begins.
  for (ViewElement* effect : winningParticle)
    if (effect) effect->SetActive(false);
}

void SlotsManager::ShowStake() { Show(betAmountText, NumberFormat::FormatNumberOnTable(betAmount)); }
void SlotsManager::ShowSpins() { Show(numberOfSpinsText, std::to_string(numberOfSpins)); }

void SlotsManager::IncreaseSpin() {
  context_.PlaySound("click");
  if (numberOfSpins >= kMostSpins) {
    SetUsable(spinDecreaseButton, true);
    return;
  }
  ++numberOfSpins;
  if (numberOfSpins >= kMostSpins) SetUsable(spinIncreaseButton, false);
  if (numberOfSpins > 1) SetUsable(spinDecreaseButton, true);
  ShowSpins();
}

// The buttons take the count no lower than 1 (2 becomes 1 and this button locks), but a series can
// run it down to 0, where a press here leaves it.
void SlotsManager::DecreaseSpin() {
  context_.PlaySound("click");
  if (numberOfSpins < 2) {
    SetUsable(spinDecreaseButton, false);
  } else {
    --numberOfSpins;
    if (numberOfSpins <= 1) SetUsable(spinDecreaseButton, false);
  }
  SetUsable(spinIncreaseButton, true);
  ShowSpins();
}

// Doubles the stake, then caps it by the table limit and by the balance. With 5,000,000 chips, a
// higher limit and a stake of 4,000,000, doubling gives 8,000,000 and MaxCall brings it down to
// 5,000,000. A stake already above the balance is left as it is.
void SlotsManager::IncreaseChips() {
  context_.PlaySound("click");
  if (Chips() >= betAmount) {
    // Doubling past the 64-bit range lands on the maximum like any stake above it.
    if (betAmount > std::numeric_limits<std::int64_t>::max() / 2)
      betAmount = std::numeric_limits<std::int64_t>::max();
    else
      betAmount *= 2;
    // Reaching the limit exactly also goes through MaxCall, since that is what locks the increase
    // button.
    if (betAmount >= context_.gameManager->maxSlotsChaalAmount) MaxCall();
    if (betAmount > Chips()) MaxCall();
  }
  SetUsable(betAmountDecreaseButton, true);
  ShowStake();
}

void SlotsManager::DecreaseChips() {
  context_.PlaySound("click");
  if (betAmount > kMinimumStake) {
    betAmount /= 2;
    // A stake set by MaxCall need not be the minimum times a power of two: 1,250,000 halves to
    // 625,000 and is lifted back to 1,000,000.
    if (betAmount < kMinimumStake) {
      betAmount = kMinimumStake;
      SetUsable(betAmountDecreaseButton, false);
    }
  }
  SetUsable(betAmountIncreaseButton, true);
  ShowStake();
}

// Serves both as an action of its own and as the cap that IncreaseChips falls back on. The smaller
// of balance and limit wins.
void SlotsManager::MaxCall() {
  betAmount = std::min(Chips(), context_.gameManager->maxSlotsChaalAmount);
  ShowStake();
  SetUsable(betAmountIncreaseButton, false);
  SetUsable(betAmountDecreaseButton, true);
}

// One button with two meanings: outside a series it spins, inside one it only clears the flag.
// FinishSpin, or AutoSpinSlots if the press falls in the pause between spins, then finds the flag
// cleared and gives the buttons back.
void SlotsManager::SpinSlots() {
  context_.PlaySound("click");
  if (isPlayingAutoBet) {
    isPlayingAutoBet = false;  // the spin under way finishes; no other follows
  } else {
    // Locks the spin button as well, as no series is running, so a second press cannot send
    // another request while this one is open.
    DisableAllButtons();
    PlaySlots();
    SendSpin();
  }
  PlayRollSound();
}

void SlotsManager::AutoSpin() {
  // Must be set before the call below, which ends the series at once when the flag is false.
  isPlayingAutoBet = true;
  AutoSpinSlots();
}

// One step of a series, entered from AutoSpin and again from FinishSpin after each result. The
// count drops before the spin, so a count of 1 gives one spin, and the next entry finds 0 and ends
// the series. Balance and flag are tested anew each time because the last answer or a press may
// have changed them.
void SlotsManager::AutoSpinSlots() {
  if (numberOfSpins > 0 && Chips() >= betAmount && isPlayingAutoBet) {
    DisableAllButtons();
    --numberOfSpins;
    ShowSpins();
    PlaySlots();
    SendSpin();
    PlayRollSound();
    return;
  }
  EnableAllButtons();
  isPlayingAutoBet = false;
}

// Goes by the state the animator is in now, so a press while it is in any other state does
// nothing.
void SlotsManager::SlideInfo() {
  if (!slideAnim) return;
  if (slideAnim->StateName() == "default")
    slideAnim->SetBool("slide", true);
  else if (slideAnim->StateName() == "slidein")
    slideAnim->SetBool("slide", false);
}

void SlotsManager::OpenMainMenu() {
  if (LoadingCanvas* loading = context_.gameManager->loadingCanvas) loading->LoadingState(true, false);
  if (context_.sound)
    for (const char* name : {"slot-loose", "slot-roll", "slot-winner", "slot-stop", "slot-winner-chips"})
      context_.sound->StopSound(name);
  // The reel tweens hold this controller in their completion callbacks, so they are ended before
  // the scene is replaced.
  Tweens::KillAll(GetEngine());
  context_.scenes.Load(context_.url->MAIN_MENU_SCENE);
}

// During a series the spin button stays usable as STOP, so callers must settle isPlayingAutoBet
// first. The menu button is not touched here, which leaves a way out while everything else is
// locked.
void SlotsManager::DisableAllButtons() {
  for (Button* b : {spinDecreaseButton, spinIncreaseButton, betAmountDecreaseButton,
                    betAmountIncreaseButton, maxButton, autoSpinButton})
    SetUsable(b, false);
  SetUsable(spinButton, isPlayingAutoBet);
  Show(spinButtonImage, isPlayingAutoBet ? stopImage : spinImage);
}

// Ignores the limits: at a count of 1 the decrease button comes back usable, and DecreaseSpin
// locks it again on the next press. The handlers therefore check their own ranges.
void SlotsManager::EnableAllButtons() {
  for (Button* b : {spinDecreaseButton, spinIncreaseButton, betAmountDecreaseButton,
                    betAmountIncreaseButton, maxButton, spinButton, autoSpinButton})
    SetUsable(b, true);
  Show(spinButtonImage, spinImage);
}

// The scene's end ends the series; an answer still on its way would find nobody.
void SlotsManager::OnDestroy() {
  isPlayingAutoBet = false;
  if (inFlight_) context_.http.Cancel(*inFlight_);
  inFlight_.reset();
}

void SlotsManager::PlayRollSound() { context_.PlaySound("slot-roll"); }

void SlotsManager::SendSpin() {
  // Counts requests, not shown results, so a spin that fails still moves the next target one turn
  // on. An ace on the second request lands at 2 * 13 + 0.923 = 26.923.
  gameIndex += 1;
  URL& url = *context_.url;
  const std::string request = URL::RequestJson(
      {{"playerId", context_.gameManager->localPlayerID}, {"amount", std::to_string(betAmount)}});
  RestRequestOptions options;
  options.failed = [this](const HttpResult& r) {
    // Cleared first in both callbacks, so OnDestroy does not try to cancel a request that has
    // already ended.
    inFlight_.reset();
    OnFailure(r.reason);
  };
  inFlight_ = url.Get(url.SLOTS, request, [this](const std::string& json) {
    inFlight_.reset();
    OnAnswer(json);
  }, std::move(options));
}

// Everything the reels and labels need, read before anything changes: an answer with a card,
// a number or a status out of place changes no reel target and no chip.
std::optional<SlotsManager::Spin> SlotsManager::ReadSpin(const std::string& json,
                                                         std::string& why, std::string& toast) {
  const PlayerData answer = PlayerData::CreateFromJSON(json);
  const PlayerDataResponse& r = answer.response;
  toast = kSomethingWrong;
  // A lost spin is a regular answer with cards and chips; any other status counts as a refusal,
  // and the server's own message, if it has one, replaces the general toast.
  if (answer.status != "success" && answer.status != "lose") {
    why = "refused (" + answer.status + "): " + answer.popupMessageBody;
    if (!answer.popupMessageBody.empty()) toast = answer.popupMessageBody;
    return std::nullopt;
  }
  Spin spin;
  spin.won = answer.IsSuccess();
  // The comma sets the reason first and then returns the empty result; the returns below work the
  // same way.
  if (r.cards.size() != 3) return why = "the answer has no three cards", std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& code = r.cards[i];
    // Splits at the first dash: "heart-ace" gives "reel:heart" and 0.923. A code without a dash
    // leaves both halves empty, which match no suit or rank and so end as an unknown card.
    const std::size_t dash = code.find('-');
    const std::string suit = dash == std::string::npos ? "" : code.substr(0, dash);
    const std::string rank = dash == std::string::npos ? "" : code.substr(dash + 1);
    spin.strips[i] = SuitStrip(suit);
    spin.positions[i] = RankPosition(rank);
    if (spin.strips[i].empty() || spin.positions[i] == 0.f)
      return why = "unknown card \"" + code + "\"", std::nullopt;
  }
  const auto chips = WholeNumber(r.chips);
  // The win is read only when there is one, so a losing answer may leave that field empty or
  // unreadable.
  const auto win = spin.won ? WholeNumber(r.winAmount) : std::optional<std::int64_t>(0);
  if (!chips || *chips < 0) return why = "chips \"" + r.chips + "\" are not a number", std::nullopt;
  if (!win || *win < 0) return why = "win \"" + r.winAmount + "\" is not a number", std::nullopt;
  spin.chips = *chips;
  spin.winAmount = *win;
  spin.rank = r.rank;
  spin.cards = r.cards;
  return spin;
}

void SlotsManager::OnAnswer(const std::string& json) {
  std::string why, toast;
  const std::optional<Spin> spin = ReadSpin(json, why, toast);
  if (!spin) return EndBrokenSpin(why, toast);
  card1Offset = gameIndex * kReelTurn + spin->positions[0];
  card2Offset = gameIndex * kReelTurn + spin->positions[1];
  card3Offset = gameIndex * kReelTurn + spin->positions[2];
  context_.url->DebugPrint("1 : " + std::to_string(card1Offset) + " 2 : " +
                           std::to_string(card2Offset) + " 3 : " + std::to_string(card3Offset));
  // The balance changes here, but its label waits for FinishSpin, so the number does not give the
  // result away while the reels still turn.
  context_.gameManager->localPlayerChips = spin->chips;
  context_.gameManager->LogMessage(spin->won ? "Slots Winner" : "Slots Losser");
  TurnReels(*spin);
}

void SlotsManager::TurnReels(const Spin& spin) {
  const std::array<float, 3> targets = {card1Offset, card2Offset, card3Offset};
  const std::array<Image*, 3> reels = Reels();
  // The reels start half a second apart and run 5 seconds, stopping at about 5, 5.5 and 6 seconds.
  // Their strips change at 1, 2 and 3 seconds, while each reel is in motion, so the change of suit
  // is hard to notice.
  for (std::size_t i = 0; i < 3; ++i) {
    if (!reels[i]) continue;
    Image& reel = *reels[i];
    // The spin ends with the third reel, so slot3 must be set for FinishSpin to run.
    const bool last = i == 2;
    Tweens::TextureOffset(reel, {0.f, targets[i]}, kReelSeconds)
        .SetEase(Ease::InOutBack, kReelOvershoot)
        .SetDelay(0.5f * static_cast<float>(i))
        .OnComplete([this, last, spin] {
          if (last)
            FinishSpin(spin);
          else
            context_.PlaySound("slot-stop");
        });
    // The strip is copied, as is the whole Spin above, because the caller's Spin is gone by the
    // time these callbacks run.
    Tweens::DelayedCall(Owner(), 1.f + static_cast<float>(i),
                        [&reel, strip = spin.strips[i]] { reel.sprite = strip; });
  }
}

void SlotsManager::FinishSpin(const Spin& spin) {
  context_.PlaySound("slot-stop");
  if (context_.sound) context_.sound->StopSound("slot-roll");
  Show(chipsText, NumberFormat::FormatNumberOnTable(Chips()));
  if (spin.won) {
    context_.PlaySound("slot-winner");
    for (ViewElement* effect : winningParticle)
      if (effect) effect->SetActive(true);
    if (!winningParticle.empty() && winningParticle.front())
      if (Animator* a = winningParticle.front()->GetComponent<Animator>()) a->SetTrigger("slotwinner");
    Show(winnerText, "You Won " + NumberFormat::FormatNumberOnTable(spin.winAmount));
    Show(winningTextPro, spin.rank);
    // The chips sound starts 2 seconds after the result and is stopped 4 seconds later.
    Tweens::DelayedCall(Owner(), 2.f, [this] {
      context_.PlaySound("slot-winner-chips");
      Tweens::DelayedCall(Owner(), 4.f, [this] {
        if (context_.sound) context_.sound->StopSound("slot-winner-chips");
      });
    });
  } else {
    context_.PlaySound("slot-loose");
    Show(winnerText, "Better luck next time!");
    Show(winningTextPro, "");
  }
  // The pause leaves the result on show before the next spin. STOP still works during it, because
  // AutoSpinSlots tests the flag again.
  if (isPlayingAutoBet)
    Tweens::DelayedCall(Owner(), 2.f, [this] { AutoSpinSlots(); });
  else
    EnableAllButtons();
  // The values follow the field order of SlotsSpinOutcome, so a field added in its middle shifts
  // them. Reporting comes last, when the buttons are already set.
  Report({true, spin.won, spin.cards, spin.winAmount, spin.chips, spin.rank, ""});
}

// A request that failed: the toast is the gateway's; the buttons stay unusable and the reels
// still, so the player can only leave.
void SlotsManager::OnFailure(const std::string& why) {
  // Cleared before the buttons are locked; otherwise the spin button would stay usable as STOP.
  isPlayingAutoBet = false;
  DisableAllButtons();
  if (context_.sound) context_.sound->StopSound("slot-roll");
  Report({false, false, {}, 0, Chips(), "", "request failed: " + why});
}

// An answer the reels cannot show: they stop on the neutral face, the chips shown stay the last
// the server confirmed, a series ends, and the player may spin again.
void SlotsManager::EndBrokenSpin(const std::string& why, const std::string& message) {
  context_.url->DebugPrint("getSlots answer not shown: " + why);
  for (Image* reel : Reels())
    if (reel) reel->sprite = kNeutralStrip;
  if (context_.sound) context_.sound->StopSound("slot-roll");
  context_.gameManager->ShowToast(message, true);
  Show(winnerText, "");
  Show(winningTextPro, "");
  isPlayingAutoBet = false;
  EnableAllButtons();
  // Enabling ignores the balance, so a player below the minimum stake is locked again, as in
  // AssignValues.
  if (Chips() < kMinimumStake) DisableAllButtons();
  Report({false, false, {}, 0, Chips(), "", why});
}

void SlotsManager::Report(SlotsSpinOutcome outcome) {
  if (onSpinFinished) onSpinFinished(outcome);
}

}  // namespace kp
