/*
 * Plays the pushes of a running game onto the seats and the local player's controls. StartGame
 * resets the state kept on net, deals the cards and sends the first bets to the pot. UserTurn then
 * either carries out a move chosen in advance or opens the turn and starts its timer, while the
 * bet, pack and view handlers update the seat of entry 0. What StartGame stores in te.localDealtIn
 * and Pack in net.isPack later picks the result message.
 */
#include "net/GameFlowHandlers.h"

#include <array>

#include "backend/GameManager.h"
#include "net/NetworkManager.h"
#include "net/SeatViews.h"
#include "net/SeatingHandlers.h"
#include "net/SideShowStream.h"
#include "platform/scene/Image.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "table/WireText.h"

namespace kp {

namespace {

constexpr std::array<float, 3> kDealStarts{0.1f, 0.3f, 0.6f};
constexpr float kDealSeconds = 0.5f;

// Switches a toggle that is on off; true when it was on.
bool TakeToggle(Toggle* toggle) {
  if (!toggle || !toggle->IsOn()) return false;
  // Switched off as it is read, so one choice is not carried out again on the next turn.
  toggle->SetIsOn(false);
  return true;
}

}  // namespace

void MoveBetToPot(const TableEvent& event, std::size_t pos, PlayerElements& seat,
                  TableElements& table) {
  if (!event.Has(pos, "totalAmount") || !event.Has(pos, "amount")) return;
  const TableResponseDataResponse& entry = event.Entry(pos);
  const std::int64_t total = WireInt64(entry.totalAmount, "totalAmount");
  const std::int64_t amount = WireInt64(entry.amount, "amount");
  if (seat.bootAmountTransform && table.totalAmountOnTableGO)
    seat.MoveChips(*seat.bootAmountTransform, *table.totalAmountOnTableGO, total, amount);
}

void GameFlowHandlers::StartGame(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  net.firstPos = {};
  net.secPos = {};
  net.secForcePos = {};
  te.isGamePlaying = true;
  if (te.totalAmountOnTableGO && !te.totalAmountOnTableGO->ActiveSelf()) {
    // FlyPotShare hid the pot when the last game was won; its old total is wiped before it shows
    // again.
    SetText(te.totalAmountOnTableText, "");
    te.totalAmountOnTableGO->SetActive(true);
  }
  // Turns true once any entry matches the local seat. ShowLocalResult later uses it to tell a
  // loser from a player who was not in the game.
  bool localPlays = false;
  for (std::size_t k = 0; k < event.EntryCount(); ++k) {
    ForEachSeatAt(event, k, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
      localPlays = localPlays || seat.isLocalPlayer;
      DealCards(seat, k);
      seat.UpdateDetailsUI(event, k, true);
      c.gameStartsState.GameStarts();
      MoveBetToPot(event, k, seat, te);
      if (seat.isActive) c.waitForMyTurnState.WaitForMyTurn();
      if (seat.isLocalPlayer) {
        RevealViewCardButton(seat);
        // While this flag is set, delayInResponsesCO waits 0 s; clearing it gives the pauses
        // between pushes their full length again.
        net.isNotDelay = false;
      }
    });
  }
  // "Game starting shortly..." has come true for whoever is dealt in; a player who sits out
  // this game is told to wait for the next.
  te.localDealtIn = localPlays;
  if (localPlays)
    SetText(te.messageText, "");
  else
    Language(te.messageText, "Agla gem xuä haene tk pit=a kre -", "Wait until the next game starts...");
}

void GameFlowHandlers::DealCards(PlayerElements& seat, std::size_t k) {
  const ViewElement* from = Table().cardDistributePos;
  const std::array<ViewElement*, 3> places{seat.cardMainPanel_1_FirstPos,
                                           seat.cardMainPanel_2_FirstPos,
                                           seat.cardMainPanel_3_FirstPos};
  for (std::size_t j = 0; j < 3; ++j) {
    ViewElement* card = seat.cardMainPanel[j];
    if (!card || !places[j]) continue;
    // An earlier tween, such as the pulse from PopCards, would otherwise go on changing the card
    // while it is being dealt.
    Tweens::Kill(*card);
    if (from) card->SetPosition(from->Position());
    // Set at once and not after the delay, so the card stays invisible until its own turn to be
    // dealt comes.
    card->SetLocalScale(0.f);
    card->SetLocalEulerAngles({0.f, 0.f, 180.f});
    // For entry 2 the third card starts at 0.2 + 0.6 = 0.8 s and lands at 1.3 s.
    const float delay = static_cast<float>(k) * 0.1f + kDealStarts[j];
    Tweens::DelayedCall(*card, delay, [this] { PlaySound("card-distribution"); });
    Tweens::Move(*card, places[j]->Position(), kDealSeconds).SetDelay(delay);
    Tweens::Scale(*card, 1.f, kDealSeconds).SetDelay(delay);
    Tweens::Rotate(*card, {0.f, 0.f, 0.f}, kDealSeconds).SetDelay(delay);
  }
}

void GameFlowHandlers::RevealViewCardButton(PlayerElements& seat) {
  if (!seat.viewCardButton) return;
  seat.viewCardButton->SetActive(true);
  seat.viewCardButton->SetLocalScale(0.f);
  // Grows only after the deal: the last card of entry 4 lands at 0.4 + 0.6 + 0.5 = 1.5 s.
  Tweens::Scale(*seat.viewCardButton, 1.f, 0.5f).SetDelay(2.f);
}

void GameFlowHandlers::UserTurn(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  stream.Stop();
  net.firstPos = {};
  net.secPos = {};
  SetShown(te.sideShowPanelGO, false);
  StopSound("timer-tick-tok");
  bool ended = false;
  ForEachSeatAt(event, 0, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
    // A return leaves the callback but not the seat loop, so this flag is what keeps a further
    // seat with the same position from opening the turn.
    if (ended) return;
    if (seat.timerColorSliderImage) seat.timerColorSliderImage->color = seat.normalColor;
    te.ResetAmountMultiplier(0);
    seat.UpdateDetailsUI(event, 0, true);
    if (seat.isLocalPlayer) {
      PlaySound("local-player-turn");
      Vibrate();
      if (seat.isActive) te.CloseSideShowPanel();
      // When a chosen move goes out, neither MyTurn nor StartTimer runs, as the turn is already
      // spent.
      if (CarryOutPreselection(event, 0, seat)) {
        ended = true;
        return;
      }
      c.myTurnState.MyTurn();
    } else {
      PlaySound("other-player-turn");
    }
    c.myTurnState.StartTimer();
  });
}

bool GameFlowHandlers::CarryOutPreselection(const TableEvent& event, std::size_t pos,
                                            PlayerElements& seat) {
  if (!event.Has(pos, "amount") || !event.Has(pos, "chips")) return false;
  TableElements& te = Table();
  // Packing costs no chips, so it is tried before the chip check: with 50 chips against an amount
  // of 100 it still goes out, while show and chaal do not.
  if (TakeToggle(te.packButtonToggle)) {
    net.actions.User_Pack();
    return true;
  }
  const TableResponseDataResponse& entry = event.Entry(pos);
  // Equal chips are enough. Returning here leaves the other toggles as they are and the force
  // side-show button unchanged.
  if (WireInt64(entry.chips, "chips") < WireInt64(entry.amount, "amount")) return false;
  if (TakeToggle(te.showButtonToggle)) {
    net.actions.User_Show();
    return true;
  }
  if (TakeToggle(te.chaalButtonToggle)) {
    net.actions.Play_Chaal();
    return true;
  }
  // Reached when no choice was made and the chips suffice; holding exactly te.forceDeduct is
  // enough.
  const bool canForce = WireInt64(seat.forceSideShow, "forcesideshow") >= te.forceDeduct;
  SetUsable(te.forcesideshowButton, te.forcesideshowButtonEvent, canForce);
  return false;
}

void GameFlowHandlers::PlayChaal(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  te.DisableLoadingButtons();
  StopSound("timer-tick-tok");
  Manager().LogMessage(net.googleAnalyticsString);
  ForEachSeatAt(event, 0, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
    seat.UpdateDetailsUI(event, 0, true);
    MoveBetToPot(event, 0, seat, te);
    seat.AssignTurnAmount(event, 0, false, false);
    c.waitForMyTurnState.StopTimer();
    if (seat.isLocalPlayer) c.waitForMyTurnState.WaitForMyTurn();
  });
}

void GameFlowHandlers::Pack(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  te.DisableLoadingButtons();
  StopSound("timer-tick-tok");
  PlaySound("pack");
  ForEachSeatAt(event, 0, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
    seat.UpdateDetailsUI(event, 0, true);
    c.packState.UserPack();
    if (seat.isLocalPlayer) {
      // Kept until GameFinished: ShowLocalResult reads it to say "Packed" and not "You lost".
      net.isPack = true;
      SetText(te.messageText, "");
    }
  });
}

void GameFlowHandlers::ViewCards(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  ForEachSeatAt(event, 0, [&](PlayerController&, PlayerElements& seat, std::size_t) {
    seat.UpdateDetailsUI(event, 0, true);
    seat.AssignCards(event, 0, true, true);
    SetShown(seat.viewCardButton, false);
    if (!seat.isLocalPlayer) {
      ShowSeenMark(seat);
      return;
    }
    TableElements& te = Table();
    Language(te.chaalButtonText, "cal", "Chaal");
    Language(te.chaalToggleText, "cal", "Chaal");
    OfferLocalMoves(event, 0);
    te.amountMultiplier = 1;
  });
}

void GameFlowHandlers::OfferLocalMoves(const TableEvent& event, std::size_t pos) {
  // Without all three figures the controls stay as they were.
  if (!event.Has(pos, "amount") || !event.Has(pos, "chips") || !event.Has(pos, "forcesideshow"))
    return;
  const TableResponseDataResponse& entry = event.Entry(pos);
  const std::int64_t amount = WireInt64(entry.amount, "amount");
  const std::int64_t chips = WireInt64(entry.chips, "chips");
  const std::int64_t force = WireInt64(entry.forcesideshow, "forcesideshow");
  TableElements& te = Table();
  // With 80 chips against an amount of 100 every control here goes dead; having exactly 100 passes
  // on.
  if (chips < amount) {
    SetInteractable(te.increaseButton, false);
    SetInteractable(te.decreaseButton, false);
    SetUsable(te.chaalButton, te.chaalButtonEvent, false);
    SetUsable(te.showButton, te.showButtonEvent, false);
    SetUsable(te.forcesideshowButton, te.forcesideshowButtonEvent, false);
    return;
  }
  SetInteractable(te.increaseButton, amount < te.maxChaalLimit);
  // ViewCards sets the multiplier to 1 right after this, so there is no step down to offer.
  SetInteractable(te.decreaseButton, false);
  SetUsable(te.forcesideshowButton, te.forcesideshowButtonEvent, force >= te.forceDeduct);
}

void GameFlowHandlers::ShowSeenMark(PlayerElements& seat) {
  ViewElement* mark = seat.seenGO;
  if (!mark) return;
  // Shrunk and turned before being made active, so the mark does not appear at full size first;
  // OutBack carries it slightly past the end and back.
  mark->SetLocalScale(0.f);
  mark->SetLocalEulerAngles({0.f, 0.f, 180.f});
  mark->SetActive(true);
  Tweens::Scale(*mark, 1.f, 0.5f).SetEase(Ease::OutBack);
  Tweens::Rotate(*mark, {0.f, 0.f, 0.f}, 0.5f).SetEase(Ease::OutBack);
}

void GameFlowHandlers::ViewCardsVar(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      // Here each entry gets its cards, where ViewCards handles entry 0 alone.
      seat.AssignCardsAfterDelay(event, i, true, false);
      SetShown(seat.viewCardButton, false);
    });
  }
}

void GameFlowHandlers::SelectVariations(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  ForEachSeatAt(event, 0, [&](PlayerController&, PlayerElements& seat, std::size_t) {
    if (seat.isLocalPlayer)
      Table().OpenSelectVariationCanvas();
    else
      SetShown(seat.selectingVariationGO, true);
  });
}

void GameFlowHandlers::SetVariations(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  te.CloseSelectVariationCanvas();
  SetShown(te.variationTableCodeGO, true);
  SetVariationText(Manager(), te.variationTableCodeText, event.Entry(0).var_type);
  te.isVariation = false;
  // The push is not matched to a seat, so the mark is cleared on all of them.
  for (std::size_t seat = 0; seat < GetPlayersWithPosition::kSeatCount; ++seat)
    SetShown(Seat(seat).selectingVariationGO, false);
}

}  // namespace kp
