/*
 * Turns the pushes that end a game into seat updates, messages and animations. A handler drops an
 * unsuccessful push, then goes through its entries and runs a callback on the seats that match, by
 * position or, for the OLC amount, by player id. UserWinner reads net.isPack to word the local
 * result and GameFinished clears it, so the result has to be shown before the finish push is
 * handled. All but PotLimitOver also stop the side-show stream.
 */
#include "net/GameEndHandlers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "backend/GameManager.h"
#include "backend/URL.h"
#include "net/NetworkManager.h"
#include "net/SeatViews.h"
#include "net/SideShowStream.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/Tweens.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "table/WireText.h"
#include "format/NumberFormat.h"

namespace kp {

namespace {

// The winner's social-login flag in this push: the server may write it as "1" or as a word.
bool IsSocialLogin(std::string_view flag) {
  if (flag == "1") return true;
  std::string lower(flag);
  // std::tolower is undefined for negative values, hence the unsigned char. "TRUE" and "True" both
  // match, while "yes" or an empty flag gives false.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return lower == "true";
}

}  // namespace

void GameEndHandlers::PotLimitOver(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
      seat.UpdateDetailsUI(event, i, true);
      seat.AssignCards(event, i, true, false);
      SetText(Table().tableMessageText, event.Data().popupMessageBody);
      c.potLimitOverState.PotLimitOver();
    });
  }
}

void GameEndHandlers::UserWinnerCard(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  stream.Stop();
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      seat.UpdateDetailsUI(event, i, false);
      seat.Winner_Card(event, i);
      PopCards(seat);
    });
  }
}

void GameEndHandlers::PopCards(PlayerElements& seat) {
  for (std::size_t k = 0; k < seat.cardMainPanel.size(); ++k) {
    ViewElement* card = seat.cardMainPanel[k];
    if (!card) continue;
    // Card k waits k * 0.1 s, then grows for 0.5 s and shrinks back for 0.5 s: the third starts at
    // 0.2 s and is done at 1.2 s.
    Tweens::NewSequence(*card)
        .AppendInterval(static_cast<float>(k) * 0.1f)
        .Append(Tweens::Scale(*card, 1.5f, 0.5f))
        .Append(Tweens::Scale(*card, 1.f, 0.5f));
  }
}

void GameEndHandlers::UserWinner(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  stream.Stop();
  TableElements& te = Table();
  // One share per entry. The divisions by this sit inside the loop, which an empty push does not
  // enter, so it is not zero there. A pot of 1000 for three winners gives 333 each, the remainder
  // dropped.
  const auto winners = static_cast<std::int64_t>(event.EntryCount());
  std::optional<std::int64_t> localShare;
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
      seat.UpdateDetailsUI(event, i, false);
      c.gameWinState.Winner();
      // Goes before the divisions, which read te.totalAmountOnTable; an entry without a total uses
      // the one already there.
      if (event.Has(i, "totalAmount"))
        te.GetTotalAmountOnTable(WireInt64(event.Entry(i).totalAmount, "totalAmount"));
      if (seat.isLocalPlayer) localShare = te.totalAmountOnTable / winners;
      std::int64_t oldChips = 0, newChips = 0;
      if (event.Has(i, "chips")) {
        oldChips = WireInt64(seat.previousChips, "previousChips");
        newChips = WireInt64(seat.chips, "chips");
      }
      FlyPotShare(seat, te.totalAmountOnTable / winners, oldChips, newChips);
      PlaySound(seat.isLocalPlayer ? "player-winner" : "player-winner-other");
    });
  }
  // Waits for the whole loop, since the local seat may match any entry. An empty share means no
  // win, while a share of 0 still reads as one.
  ShowLocalResult(localShare);
}

// The end of a game, spelled out for the local player: what they won, or that they lost or had
// packed. Nothing for a player who sat the game out.
void GameEndHandlers::ShowLocalResult(std::optional<std::int64_t> share) {
  TableElements& te = Table();
  if (share)
    SetText(te.tableMessageText, "You won " + NumberFormat::FormatNumberOnTable(*share));
  else if (te.localDealtIn)
    SetText(te.tableMessageText, net.isPack ? "Packed" : "You lost");
}

void GameEndHandlers::FlyPotShare(PlayerElements& seat, std::int64_t share, std::int64_t oldChips,
                                  std::int64_t newChips) {
  TableElements& te = Table();
  ViewElement* pot = te.totalAmountOnTableGO;
  ViewElement* flying = te.tableTotalAmountGO;
  // A missing element skips everything below, the chip count-up and the hiding of the pot
  // included.
  if (!pot || !flying || !flying->Parent() || !seat.bootAmountTransform) return;
  ViewElement& copy = ViewElement::Instantiate(*flying, *flying->Parent());
  copy.SetTag("TAmount");
  copy.SetActive(true);
  copy.SetPosition(pot->Position());
  if (Label* label = copy.GetComponentInChildren<Label>(true))
    label->text = NumberFormat::FormatNumber(share);
  pot->SetActive(false);
  GameManager& gm = Manager();
  // The completion callback runs after this function has returned, so it holds the seat by
  // pointer, not through a local.
  PlayerElements* winner = &seat;
  Tweens::Move(copy, seat.bootAmountTransform->Position(), 1.f)
      .SetDelay(1.f)
      .SetEase(Ease::InOutQuad)
      .OnComplete([&gm, &copy, winner, oldChips, newChips] {
        if (oldChips != 0 && newChips != 0 && winner->chipsText)
          gm.CountChipsSinglePlayer(oldChips, newChips, *winner->chipsText);
        // The copy leaves view on landing and goes 2 s later: 1 s wait, 1 s flight, 2 s more,
        // about 4 s in all.
        copy.SetLocalScale(0.f);
        Tweens::DelayedCall(copy, 2.f, [&copy] { copy.Destroy(); });
      });
}

void GameEndHandlers::OLCWinningAmount(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  stream.Stop();
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    const TableResponseDataResponse& entry = event.Entry(i);
    ForEachSeatOf(entry.playerId, [&](PlayerController&, PlayerElements& seat, std::size_t) {
      const std::string amount = NumberFormat::FormatNumber(WireInt64(entry.amount, "amount"));
      if (seat.isLocalPlayer) {
        SetText(Table().tableMessageText, "You've won " + amount);
        return;
      }
      const std::string name =
          URL::TrimNameForOthers(entry.name, IsSocialLogin(entry.facebook), entry.tempname);
      SetText(Table().tableMessageText, name + " won " + amount);
    });
  }
}

void GameEndHandlers::GameFinished(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  stream.Stop();
  // Entries, not matched seats, are counted: two or more announce the next game, one or none wait
  // for others.
  net.activeUsersForMessages = static_cast<std::int64_t>(event.EntryCount());
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController& c, PlayerElements& seat, std::size_t) {
      seat.UpdateDetailsUI(event, i, true);
      c.gameFinishedState.GameFinished();
    });
  }
  Label* message = Table().messageText;
  if (net.isPack) {
    // Cleared here so that the next game's result does not read "Packed". This case is tested
    // first and outranks the count.
    net.isPack = false;
    Language(message, "Agla gem xuä haene tk pit=a kre -", "Wait until the next game starts...");
  } else if (net.activeUsersForMessages > 1) {
    Language(message, "Agla gem jLdI xuä hoga -", "Next Game Starts Shortly...");
  } else {
    Language(message, "ANy i%la@I ke Aane tk p{it+aa kre'", "Waiting for other players...");
  }
}

}  // namespace kp
