/*
 * Turns show and side show pushes into seat states, card reveals and flying marks. In a request or
 * an accept, entry 0 is the player asking and entry 1 the player asked. The request handlers store
 * the two ends in firstPos and secPos on the network manager, and FlyMark, ForceEffect and the
 * side show stream read them from there, so the ends must be set before any of these start.
 * SideShow starts the stream; a successful accept, result or user show stops it, and so does any
 * decline.
 */
#include "net/ShowHandlers.h"

#include <string>

#include "backend/GameManager.h"
#include "backend/URL.h"
#include "net/GameFlowHandlers.h"
#include "net/NetworkManager.h"
#include "net/SeatViews.h"
#include "net/SideShowStream.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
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

Label* LabelOf(Component* control) {
  return control ? control->Owner().GetComponentInChildren<Label>(true) : nullptr;
}

void ShowControl(Component* control, bool shown) {
  if (control) control->Owner().SetActive(shown);
}

// Shared by the shake of a landed mark and the shake of the cards hit by the force effect.
const Tweens::Shake kMarkShake{10, 90.f, false, true};

}  // namespace

// CheckSideButtons appends to apID and auID, so the reset has to come first; otherwise the ids of
// the previous push would still count and the sizes tested there would be too large.
void ShowHandlers::ActiveUsersOnTable(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  net.activeUsers = static_cast<std::int64_t>(event.EntryCount());
  DebugPrint("Active Users : " + std::to_string(net.activeUsers));
  ResetSideShow();
  CheckSideButtons(event);
}

void ShowHandlers::ResetSideShow() {
  net.apID.clear();
  net.auID.clear();
  net.user = false;
}

// Picks the buttons from who is active, who has isBlind "false", and whether the player listed
// just before the local one is among the latter. With entries at positions 1, 2 and 4, all active
// with isBlind "false", and the local player at 1, the previous entry wraps round to position 4,
// user becomes true, and a side show is offered.
void ShowHandlers::CheckSideButtons(const TableEvent& event) {
  const std::string after = std::to_string(Manager().tempLocalPlayerPosition);
  const std::size_t count = event.EntryCount();
  std::int64_t before = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TableResponseDataResponse& entry = event.Entry(i);
    if (entry.isBlind == "false") {
      // Looked up only while the local player's own entry has isBlind "false"; otherwise before
      // keeps its starting value 0.
      if (before == 0 && entry.position == after) {
        // The entries are treated as a ring: the one before the first is the last.
        const std::size_t previous = i == 0 ? count - 1 : i - 1;
        before = WireInt64(event.Entry(previous).position, "position");
      }
      net.apID.push_back(entry.playerId);
    }
    if (entry.isActive == "true") {
      net.auID.push_back(entry.playerId);
      DebugPrint("AP : " + entry.playerId);
    }
  }
  const std::string beforeText = std::to_string(before);
  for (std::size_t i = 0; i < count; ++i)
    if (event.Entry(i).position == beforeText) net.user = event.Entry(i).isBlind == "false";

  // With exactly two active players a plain show is offered whatever their isBlind values are, so
  // this test must come before the side show test.
  if (net.auID.size() == 2) {
    OfferShowButtons(false);
    return;
  }
  DebugPrint("AUID : " + std::to_string(net.auID.size()));
  DebugPrint("APID : " + std::to_string(net.apID.size()));
  DebugPrint(std::string("User : ") + (net.user ? "True" : "False"));
  // A side show needs at least two players with isBlind "false", and the player before the local
  // one must be one of them.
  if (net.apID.size() > 1 && net.user)
    OfferShowButtons(true);
  else
    HideShowButtons();
}

// One button and one toggle serve both the show and the side show, so their labels are rewritten
// on each offer to match the kind now on offer.
void ShowHandlers::OfferShowButtons(bool sideShow) {
  TableElements& te = Table();
  ShowControl(te.showButton, true);
  ShowControl(te.showButtonToggle, true);
  const std::string_view hindi = sideShow ? "saš@ xae" : "xae";
  const std::string_view english = sideShow ? "S.Show" : "Show";
  Language(LabelOf(te.showButton), hindi, english);
  Language(LabelOf(te.showButtonToggle), hindi, english);
  if (sideShow) {
    Language(te.chaalButtonText, "cal", "Chaal");
    Language(te.chaalToggleText, "cal", "Chaal");
  }
  // For a plain show this hides the force button, which may still be visible from a push with more
  // active players.
  ShowControl(te.forcesideshowButton, sideShow);
}

void ShowHandlers::HideShowButtons() {
  TableElements& te = Table();
  ShowControl(te.showButton, false);
  ShowControl(te.showButtonToggle, false);
  ShowControl(te.forcesideshowButton, false);
}

// Callers pass entry 0 here, so it is the player asking for the show who pays for it.
void ShowHandlers::StakeToPot(const TableEvent& event, std::size_t pos, PlayerElements& seat) {
  MoveBetToPot(event, pos, seat, Table());
  seat.AssignTurnAmount(event, pos, false, false);
}

void ShowHandlers::SideShow(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  TableElements& te = Table();
  PlaySound("side-show-request");
  te.DisableLoadingButtons();
  // The asker's seat itself becomes the start of the flight, for the mark as well as for the
  // stream.
  ForEachSeatAt(event, 0, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
    c.sideShowState.SideShowSender();
    seat.UpdateDetailsUI(event, 0, true);
    StakeToPot(event, 0, seat);
    net.firstPos = seat.Owner().Ref();
  });
  const TableResponseDataResponse& asker = event.Entry(0);
  ForEachSeatAt(event, 1, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
    // The slider and its text appear just on the device of the player asked; other players at the
    // table see the mark and the stream.
    if (seat.isLocalPlayer) {
      c.sideShowState.SideShowReceiver();
      te.isSideShowSliderOn = true;
      SetText(te.acceptSideShowText,
              "Accept Sideshow Request From " +
                  URL::TrimNameForSideshow(asker.name, asker.facebook, asker.tempname));
    }
    // The flight ends at the asked player's cards rather than at his seat.
    if (seat.cardsGO) net.secPos = seat.cardsGO->Ref();
  });
  FlyMark(te.userSideShowGO, net.secPos.Get());
  // Started last, because a stream tick that finds either end unset stops the stream at once.
  stream.Start();
}

// The flight lasts 2.5 s: 1 s of travel, 1 s of shaking and 0.5 s of shrinking, with the callback
// after the first second. If the mark or either end is missing nothing moves and the callback does
// not run.
void ShowHandlers::FlyMark(ViewElement* mark, ViewElement* to, std::function<void()> arrived) {
  ViewElement* from = net.firstPos.Get();
  if (!mark || !from || !to) return;
  // A mark still in flight from an earlier request is cut off, so that two sequences don't pull at
  // the same element.
  Tweens::Kill(*mark);
  mark->SetPosition(from->Position());
  // The previous flight left the mark at scale 0, so without this it would fly unseen.
  mark->SetLocalScale(1.f);
  mark->SetActive(true);
  Tweens::NewSequence(*mark)
      .Append(Tweens::Move(*mark, to->Position(), 1.f).SetEase(Ease::InOutQuad))
      .AppendCallback([arrived = std::move(arrived)] {
        if (arrived) arrived();
      })
      .Append(Tweens::ShakeScale(*mark, 1.f, 1.f, kMarkShake))
      .Append(Tweens::Scale(*mark, 0.f, 0.5f));
}

// On failure the loading buttons, the stream and the seats stay as they are, and just the slider
// flag is cleared.
void ShowHandlers::SideShowAccept(const TableEvent& event) {
  TableElements& te = Table();
  if (event.Data().IsSuccess()) {
    PlaySound("side-show-accept");
    te.DisableLoadingButtons();
    stream.Stop();
    ForEachSeatAt(event, 0, [&](PlayerController&, PlayerElements& seat, std::size_t index) {
      net.firPosInt = static_cast<int>(index);
      net.firstPos = seat.Owner().Ref();
    });
    // The second end moves from the cards, where the request put it, to the seat of the player
    // asked.
    ForEachSeatAt(event, 1, [&](PlayerController& c, PlayerElements& seat, std::size_t index) {
      c.sideShowState.SideShowAccept();
      net.secPosInt = static_cast<int>(index);
      net.secPos = seat.Owner().Ref();
    });
    RevealToEachOther(event);
  }
  te.isSideShowSliderOn = false;
}

// Shows cards to the two players involved and to nobody else. If the local player is "7" and the
// entries are "7" and "9", the seat of "9" gets the cards of entry 1; on the device of "9" the
// seat of "7" gets those of entry 0. Any third player matches neither test.
void ShowHandlers::RevealToEachOther(const TableEvent& event) {
  const std::string& local = Seat(GetPlayersWithPosition::kLocalSeat).playerID;
  // An empty local seat has no id, and must not be matched against an entry whose id is empty too.
  if (local.empty()) return;
  const std::string& asker = event.Entry(0).playerId;
  const std::string& asked = event.Entry(1).playerId;
  if (local == asker)
    ForEachSeatOf(asked, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      seat.AssignCards(event, 1, true, false);
    });
  if (local == asked)
    ForEachSeatOf(asker, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      seat.AssignCards(event, 0, true, false);
    });
}

void ShowHandlers::SideShowDecline(const TableEvent& event) {
  TableElements& te = Table();
  te.DisableLoadingButtons();
  PlaySound("side-show-decline");
  // Stopped before the success check, so the stream ends even when the push reports a failure.
  stream.Stop();
  if (event.Data().IsSuccess()) {
    for (std::size_t i = 0; i < event.EntryCount(); ++i)
      ForEachSeatAt(event, i, [](PlayerController& c, PlayerElements&, std::size_t) {
        c.sideShowState.SideShowDecline();
      });
  }
  te.isSideShowSliderOn = false;
}

void ShowHandlers::SideShowWinner(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  Table().DisableLoadingButtons();
  PlaySound("side-show-winner");
  // Stops the stream here as well, so a result that arrives without an accept still ends it.
  stream.Stop();
  for (std::size_t i = 0; i < event.EntryCount(); ++i)
    ForEachSeatAt(event, i, [this](PlayerController&, PlayerElements& seat, std::size_t) {
      WinnerHighlight(seat);
    });
}

// Makes the cards swell one after another: card 0 starts after 0.5 s, card 1 after 0.6 s, card 2
// after 0.7 s. Each takes 1 s to grow and return, so three cards are done after 1.7 s. A missing
// card is skipped without changing the delay of the others.
void ShowHandlers::WinnerHighlight(PlayerElements& seat) {
  seat.EnablePlayerGlow();
  for (std::size_t k = 0; k < seat.cardMainPanel.size(); ++k) {
    ViewElement* card = seat.cardMainPanel[k];
    if (!card) continue;
    Tweens::NewSequence(*card)
        .AppendInterval(0.5f + static_cast<float>(k) * 0.1f)
        .Append(Tweens::Scale(*card, 1.5f, 0.5f))
        .Append(Tweens::Scale(*card, 1.f, 0.5f));
  }
}

// A force side show has no accept step, so cards are handed out as soon as the request arrives.
// Two targets are stored for the player asked: his cards in secPos for the effect, and his seat in
// secForcePos for the mark.
void ShowHandlers::ForceSideShow(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  Table().DisableLoadingButtons();
  StopSound("timer-tick-tok");
  PlayerElements* forcing = nullptr;
  PlayerElements* forced = nullptr;
  ForEachSeatAt(event, 0, [&](PlayerController& c, PlayerElements& seat, std::size_t index) {
    c.forceSideShowState.ForceSideShowSender();
    seat.UpdateDetailsUI(event, 0, true);
    StakeToPot(event, 0, seat);
    net.firPosInt = static_cast<int>(index);
    net.firstPos = seat.Owner().Ref();
    net.firstFSSIndex = static_cast<int>(WireInt64(seat.localPosition, "localPosition"));
    forcing = &seat;
  });
  ForEachSeatAt(event, 1, [&](PlayerController& c, PlayerElements& seat, std::size_t index) {
    c.forceSideShowState.ForceSideShowReceiver();
    net.secPosInt = static_cast<int>(index);
    if (seat.cardsGO) net.secPos = seat.cardsGO->Ref();
    net.secForcePos = seat.Owner().Ref();
    net.secondFSSIndex = static_cast<int>(WireInt64(seat.localPosition, "localPosition"));
    forced = &seat;
  });
  // Each of the two players receives the other's cards, provided both seats were found. This comes
  // before ForceEffect, whose callback turns those same cards over after the hit.
  if (forcing && forced) {
    if (forcing->isLocalPlayer) forced->AssignCards(event, 1, false, false);
    if (forced->isLocalPlayer) forcing->AssignCards(event, 0, false, false);
  }
  PlaySound("force-side-show");
  // The tween callbacks keep these seat pointers after the handler has returned, so the seats must
  // outlive the effect.
  ForceEffect(forcing, forced);
  FlyMark(Table().userForceSideShowGO, net.secForcePos.Get());
}

void ShowHandlers::ForceEffect(PlayerElements* forcing, PlayerElements* forced) {
  ViewElement* effect = net.forcesideshowEffect;
  ViewElement* from = net.firstPos.Get();
  ViewElement* to = net.secPos.Get();
  if (!effect || !from || !to || !forcing || !forced) return;
  // The effect turns and faces by the order of the seats' local positions. From 3 to 1 the
  // difference is -2, so it is mirrored and spins by -1080 degrees; from 1 to 3 it is 2, so it
  // spins by +1080, three full turns either way.
  const bool mirrored = net.secondFSSIndex - net.firstFSSIndex < 1;
  net.fSSRotation = mirrored ? -1080.f : 1080.f;
  Tweens::Kill(*effect);
  effect->SetPosition(from->Position());
  effect->SetLocalScale({mirrored ? -1.f : 1.f, 1.f, 1.f});
  effect->SetActive(true);
  Tweens::RotateBy(*effect, {0.f, 0.f, net.fSSRotation}, 1.5f);
  // The steps are chained by completion: travel, hit sound, shaking cards, then the reveal and the
  // shrinking of the effect. The cards therefore stay closed until the shake is over.
  Tweens::Move(*effect, to->Position(), 1.5f).OnComplete([this, effect, forcing, forced] {
    PlaySound("force-side-show-hit");
    ViewElement* cards = forced->cardsGO;
    if (!cards) return;
    Tweens::ShakePosition(*cards, 1.f, 5.f, kMarkShake).OnComplete([effect, forcing, forced] {
      if (forced->isLocalPlayer) forcing->AutoViewCards();
      if (forcing->isLocalPlayer) forced->AutoViewCards();
      Tweens::Scale(*effect, 0.f, 0.5f);
      if (forced->forceSSGO) Tweens::Scale(*forced->forceSSGO, 1.f, 0.5f);
    });
  });
}

void ShowHandlers::ForceSideShowWinner(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  PlaySound("side-show-winner");
  for (std::size_t i = 0; i < event.EntryCount(); ++i)
    ForEachSeatAt(event, i, [this](PlayerController& c, PlayerElements& seat, std::size_t) {
      c.forceSideShowState.ForceSideShowWinner();
      WinnerHighlight(seat);
    });
}

// Unlike a side show, this assigns the cards of all listed entries on every device, and they are
// turned over when the mark lands.
void ShowHandlers::UserShow(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  Table().DisableLoadingButtons();
  stream.Stop();
  StopSound("timer-tick-tok");
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController& c, PlayerElements& seat, std::size_t index) {
      seat.UpdateDetailsUI(event, i, true);
      seat.AssignCards(event, i, false, false);
      c.userShowState.UserShow();
      if (i == 1) {
        if (seat.cardsGO) net.secPos = seat.cardsGO->Ref();
        net.secPosInt = static_cast<int>(index);
      } else if (i == 0) {
        StakeToPot(event, 0, seat);
        // The mark starts at the asker's boot amount here, not at his seat.
        if (seat.bootAmountTransform) net.firstPos = seat.bootAmountTransform->Ref();
        net.firPosInt = static_cast<int>(index);
      }
    });
  }
  // Copied for the callback, which runs a second later: another push may have overwritten the
  // fields by then.
  const int first = net.firPosInt;
  const int second = net.secPosInt;
  FlyMark(Table().userShowGO, net.secPos.Get(), [this, first, second] {
    Seat(static_cast<std::size_t>(first)).AutoViewCards();
    Seat(static_cast<std::size_t>(second)).AutoViewCards();
  });
}

}  // namespace kp
