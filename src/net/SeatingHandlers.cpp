/*
 * Applies the pushes that describe the table, seat its players and take them away again. A player
 * list runs in three steps whose order matters: FindLocalPlayer stores the local server position,
 * AssignSeats rotates the entries around it and fills the free seats, and DisplaySeats then shows
 * them and picks up a hand or side show already under way. A seat counts as free while its panel
 * is hidden. When the local player leaves, the side show stream stops and another scene loads,
 * unless he is switching tables.
 */
#include "net/SeatingHandlers.h"

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "backend/URL.h"
#include "net/NetworkManager.h"
#include "net/SeatRotation.h"
#include "net/SeatViews.h"
#include "net/SideShowStream.h"
#include "platform/scene/Button.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "table/WireText.h"
#include "format/NumberFormat.h"

namespace kp {

namespace {

// A seat without a panel counts as not shown, and so as free.
bool PanelShown(const Players& seat) {
  return seat.playerPanelObject && seat.playerPanelObject->ActiveSelf();
}

}  // namespace

// Writes the variation's name in the player's language. A type that is neither AK47 nor in the
// list leaves the label as it was.
void SetVariationText(GameManager& gm, Label* label, std::string_view varType) {
  if (!label) return;
  struct Name {
    std::string_view varType, hindi, english;
  };
  static constexpr Name kNames[] = {
      {"muflis", "mufils", "Muflis"},
      {"LowJoker", "^ae$a jaekr", "Lowest Joker"},
      {"HighJoker", "b@a jaekr", "Highest Joker"},
  };
  if (varType == "AK47") {
    // The name reads the same in both languages, so a Hindi table writes it in Latin letters.
    if (gm.Context().settings.GetInt(settings_keys::kLanguage, 0) == 1)
      label->font = gm.defaultenglishFont;
    label->text = "AK47";
    return;
  }
  for (const Name& name : kNames)
    if (name.varType == varType) gm.LanguageConverter(*label, name.hindi, name.english);
}

// Takes over only the fields the push carries, so a partial push leaves the rest of the table's
// description standing.
void SeatingHandlers::GetTableInfo(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  const TableResponseDataResponse& table = event.Entry(0);
  TableElements& te = Table();
  // Has to run before SetTableLimits: a no-limit type first writes "No Limit" on the labels, and a
  // limit sent in the same push then replaces it with its number.
  if (event.Has(0, "type")) SetTableType(event);
  if (event.Has(0, "bootedAmountChips") && !table.bootedAmountChips.empty()) {
    const std::string boot = NumberFormat::FormatNumberOnTableInfo(
        WireInt64(table.bootedAmountChips, "bootedAmountChips"));
    SetText(te.bootAmountText, boot);
    SetText(te.bootAmountText_Info, boot);
  }
  SetTableLimits(event);
  if (event.Has(0, "private_table_code")) {
    SetShown(te.privateTableCodeGO, !table.private_table_code.empty());
    te.privateTableCode = table.private_table_code;
    SetText(te.privateTableCodeText, table.private_table_code);
    // Stored whenever the code field is present, even if the code itself is empty and its panel
    // stays hidden.
    Context().settings.SetString("PreviousBootAmount", table.bootedAmountChips);
  }
  if (event.Has(0, "totalAmount")) {
    const std::int64_t pot = WireInt64(table.totalAmount, "totalAmount");
    if (pot > 0) te.GetTotalAmountOnTable(pot);
  }
  if (!te.isGamePlaying) SetShown(te.tableInfoGO, true);
  // Read back from the label, so a push without a boot amount still reports the one on show.
  const std::string boot = te.bootAmountText ? te.bootAmountText->text : std::string();
  const std::string report = "Table : " + table.type + " - Boot Amount : " + boot;
  Manager().LogMessage(report);
  net.googleAnalyticsString = "C " + report;
}

void SeatingHandlers::SetTableType(const TableEvent& event) {
  const std::string& type = event.Entry(0).type;
  TableElements& te = Table();
  const bool known = type == "limit" || type == "nolimit" || type == "variation_limit" ||
                     type == "variation_nolimit" || type == "private" || type == "OLC";
  // An unknown type changes nothing: the earlier tableType and the buttons stay as they are.
  if (!known) return;
  te.tableType = type;
  if (type == "nolimit" || type == "variation_nolimit") ShowNoLimit();
  SetShown(te.switchButton, type != "private");
  // A variation table takes two steps. For "variation_nolimit" the limit labels already read "No
  // Limit", and this adds the variation's name.
  if (type == "variation_limit") VariationStep(event, "Limit : ");
  if (type == "variation_nolimit") VariationStep(event, "No Limit : ");
  SetShown(net.liveButton, type == "OLC");
}

void SeatingHandlers::ShowNoLimit() {
  TableElements& te = Table();
  for (Label* label : {te.maxChaalText, te.maxChaalText_Info, te.maxPotLimitText,
                       te.maxPotLimitText_Info})
    SetText(label, "No Limit");
}

void SeatingHandlers::VariationStep(const TableEvent& event, std::string_view prefix) {
  const std::string& varType = event.Entry(0).var_type;
  if (event.Has(0, "var_type")) DebugPrint(std::string(prefix) + varType);
  // Overwritten only when the push names a variation, so the stored one survives a push without
  // the field.
  if (event.Has(0, "var_type")) Table().variationType = varType;
  if (!varType.empty()) SetShown(Table().variationTableCodeGO, true);
  SetVariationText(Manager(), Table().variationTableCodeText, varType);
}

// A limit that is absent or empty keeps its previous value and labels; the check for empty text
// also keeps it from being parsed as a number.
void SeatingHandlers::SetTableLimits(const TableEvent& event) {
  const TableResponseDataResponse& table = event.Entry(0);
  TableElements& te = Table();
  if (event.Has(0, "chaalAmountLimit") && !table.chaalAmountLimit.empty()) {
    te.maxChaalLimit = WireInt64(table.chaalAmountLimit, "chaalAmountLimit");
    const std::string text = NumberFormat::FormatNumberOnTableInfo(te.maxChaalLimit);
    SetText(te.maxChaalText, text);
    SetText(te.maxChaalText_Info, text);
  }
  if (event.Has(0, "tableAmountLimit") && !table.tableAmountLimit.empty()) {
    te.maxTableLimit = WireInt64(table.tableAmountLimit, "tableAmountLimit");
    const std::string text = NumberFormat::FormatNumberOnTableInfo(te.maxTableLimit);
    SetText(te.maxPotLimitText, text);
    SetText(te.maxPotLimitText_Info, text);
  }
}

void SeatingHandlers::NewPlayersConnected(const TableEvent& event) {
  if (event.Data().IsSuccess()) {
    PlaySound("new-player-joined");
    // Set before DisplaySeats, which chooses the waiting message by this count.
    net.activeUsersForMessages = static_cast<std::int64_t>(event.EntryCount());
    FindLocalPlayer(event);
    AssignSeats(event);
    DisplaySeats(event);
  }
  // Outside the success check, so that a refused request also takes down the loading screen that
  // SwitchTable put up.
  if (Manager().loadingCanvas) Manager().loadingCanvas->LoadingState(false, false);
}

void SeatingHandlers::FindLocalPlayer(const TableEvent& event) {
  GameManager& gm = Manager();
  // The index is used for seats as well as entries, so a list longer than the table must not run
  // past the last seat.
  const std::size_t count = std::min(event.EntryCount(), GetPlayersWithPosition::kSeatCount);
  for (std::size_t i = 0; i < count; ++i) {
    if (PanelShown(net.players->_players[i])) continue;
    const TableResponseDataResponse& entry = event.Entry(i);
    if (entry.playerId == gm.localPlayerID) {
      PlayerElements& local = Seat(GetPlayersWithPosition::kLocalSeat);
      local.isLocalPlayer = true;
      local.playerID = entry.playerId;
      // AssignSeats rotates every entry by this value, so it must be stored first.
      gm.localPlayerPosition = WireInt64(entry.position, "position");
      gm.tempLocalPlayerPosition = gm.localPlayerPosition + 1;
      // Being seated ends the stretch without pauses that leaving or switching began.
      net.isNotDelay = false;
    } else {
      Seat(i).isLocalPlayer = false;
    }
  }
}

// Puts each entry on the scene seat that matches its server position. With the local player on
// server seat 3, an entry at "0" gives (0 - 3 + 2) mod 5 = 4 and goes to seat "4".
void SeatingHandlers::AssignSeats(const TableEvent& event) {
  const std::int64_t localPosition = Manager().localPlayerPosition;
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    const TableResponseDataResponse& entry = event.Entry(i);
    const std::string rotated = ConvertPlayersPosition(entry.position, localPosition);
    for (Players& seat : net.players->_players) {
      // A seat already on show is left alone, so a repeated list fills only the free ones.
      if (seat.localPosition != rotated || PanelShown(seat)) continue;
      seat.playerID = entry.playerId;
      seat.pController->pElements->localPosition = rotated;
      seat.pController->pElements->UpdateDetailsUI(event, i, true);
    }
  }
}

void SeatingHandlers::DisplaySeats(const TableEvent& event) {
  for (std::size_t i = 0; i < event.EntryCount(); ++i) {
    ForEachSeatAt(event, i, [&](PlayerController& c, PlayerElements& seat, std::size_t index) {
      // The panel is tested before DisplaySeat can activate the seat, so the flag means "newly
      // taken" and a player already on show is not resumed a second time.
      DisplaySeat(event, i, c, seat, !PanelShown(net.players->_players[index]));
    });
  }
}

void SeatingHandlers::DisplaySeat(const TableEvent& event, std::size_t pos, PlayerController& c,
                                  PlayerElements& seat, bool taken) {
  const TableResponseDataResponse& entry = event.Entry(pos);
  if (taken) {
    seat.ActivePlayers();
    // Seated and active means the player is in a running hand, whose turn, cards and stake have to
    // be restored.
    if (seat.sittingTable && seat.isActive) ResumeTurn(event, pos, c, seat);
  }
  if (seat.sittingTable && !seat.isActive) {
    c.waitForGameToStartState.WaitForGameToStart();
    // The count comes from this same push: 2 entries announce the game, 1 asks to wait for others.
    if (net.activeUsersForMessages > 1)
      Language(Table().messageText, "Agla gem jLdI xuä hoga -", "Game starting shortly...");
    else
      Language(Table().messageText, "ANy i%la@I ke Aane tk p{it+aa kre'",
               "Waiting for other players...");
  }
  // Shown and hidden by scale, so the element itself stays active.
  if (seat.forceSSGO) seat.forceSSGO->SetLocalScale(entry.force == "1" ? 1.f : 0.f);
  // Runs for seats already on show too, since a side show can be open when the list is repeated.
  ResumeSideShow(event, pos, c, seat);
}

// Rebuilds a seat in the middle of a hand: first whose turn it is, then the cards with their seen
// mark or view button, and last the stake.
void SeatingHandlers::ResumeTurn(const TableEvent& event, std::size_t pos, PlayerController& c,
                                 PlayerElements& seat) {
  const TableResponseDataResponse& entry = event.Entry(pos);
  if (entry.turn == "1") {
    Table().amountMultiplier = 1;
    c.myTurnState.StartTimer();
    if (seat.isLocalPlayer) c.myTurnState.MyTurn();
    // Written after StartTimer, so the server's time is the last value set.
    if (event.Has(pos, "timer")) seat.timer = WireFloat(entry.timer, "timer");
  } else {
    c.waitForMyTurnState.StopTimer();
    if (seat.isLocalPlayer) c.waitForMyTurnState.WaitForMyTurnForSS();
  }
  SetShown(seat.cardsGO, true);
  if (!seat.isBlind && !seat.isLocalPlayer) SetShown(seat.seenGO, true);
  // The view button belongs to a blind local player, the seen mark above to an opponent who is no
  // longer blind.
  if (seat.isBlind && seat.isLocalPlayer) SetShown(seat.viewCardButton, true);
  seat.AssignCards(event, pos, true, seat.isLocalPlayer);
  // A blind player's stake appears only once it has grown: blind "1" shows nothing, "2" does. For
  // a player who is not blind the stake is shown without parsing the field.
  const bool showStake = entry.isBlind != "true" || WireInt64(entry.blind, "blind") > 1;
  if (showStake) seat.AssignTurnAmount(event, pos, true, true);
}

// Restores one side of an open side show: "2" marks the player who was asked, "1" the one who
// asks, and any other value does nothing.
void SeatingHandlers::ResumeSideShow(const TableEvent& event, std::size_t pos,
                                     PlayerController& c, PlayerElements& seat) {
  const TableResponseDataResponse& entry = event.Entry(pos);
  TableElements& te = Table();
  if (entry.sideShow == "2") {
    if (seat.cardsGO) net.secPos = seat.cardsGO->Ref();
    c.sideShowState.SideShowReceiver();
    te.isSideShowSliderOn = true;
    // Only the player who has to answer gets the slider's times; for others the receiver state is
    // enough.
    if (seat.isLocalPlayer && te.sideShowSlider) {
      if (event.Has(pos, "ssmaxTimer"))
        te.sideShowSlider->SetMaxValue(WireFloat(entry.ssmaxTimer, "ssmaxTimer"));
      if (event.Has(pos, "sstimer"))
        te.sideShowSlider->SetValue(WireFloat(entry.sstimer, "sstimer"));
    }
  } else if (entry.sideShow == "1") {
    net.firstPos = seat.Owner().Ref();
    c.sideShowState.SideShowSender();
    SetText(te.acceptSideShowText,
            "Accept Sideshow Request From " +
                URL::TrimNameForSideshow(entry.name, entry.facebook, entry.tempname));
    // A repeated list can name the same sender again, and the running stream must not be started
    // twice.
    if (!stream.IsRunning()) stream.Start();
  }
}

void SeatingHandlers::LeaveTable(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  GameManager& gm = Manager();
  TableElements& te = Table();
  // The first entry decides. If someone else left, the seats named in the push are emptied and
  // this scene goes on.
  if (event.Entry(0).playerId != gm.localPlayerID) {
    for (std::size_t i = 0; i < event.EntryCount(); ++i) {
      ForEachSeatAt(event, i, [](PlayerController& c, PlayerElements&, std::size_t) {
        c.notSittingState.NotSitting(false);
      });
    }
    return;
  }
  // Stopped before the seats are emptied or the scene is left, since the stream belongs to the
  // side show of the old table.
  stream.Stop();
  StopSound("timer-tick-tok");
  if (gm.isSwitchingTable) {
    // On a switch the scene stays, so every seat is emptied to be free for the new table's player
    // list.
    for (std::size_t seat = 0; seat < GetPlayersWithPosition::kSeatCount; ++seat)
      Controller(seat).notSittingState.NotSitting(true);
    // Cleared here so that the next leave goes back to the menu.
    gm.isSwitchingTable = false;
    te.DisableEmojis();
    for (ViewElement* mark : {te.userShowGO, te.userForceSideShowGO, te.userSideShowGO})
      if (mark) mark->SetLocalScale(0.f);
  } else {
    gm.isSocketConnectedToServer = false;
    GoToScene(event);
    // The title must match exactly, exclamation mark included. Any other title clears the texts,
    // so an earlier notice is not shown again.
    const bool bootedOut = event.Data().popupMessageTitle == "Booted Out!";
    gm.isBootedOut = bootedOut;
    gm.bootedOutTitle = bootedOut ? "Booted Out" : "";
    gm.bootedOutBody = bootedOut ? event.Data().popupMessageBody : "";
  }
  te.ResetTableElements();
  te.OnSwitchButton(4.f);
  te.OffSwitchButton();
}

void SeatingHandlers::OutoffChips(const TableEvent& event) {
  if (!event.Data().IsSuccess()) return;
  GameManager& gm = Manager();
  // Another player running out of chips changes nothing here; only the local player is sent away.
  if (event.Entry(0).playerId != gm.localPlayerID) return;
  stream.Stop();
  StopSound("timer-tick-tok");
  gm.isSocketConnectedToServer = false;
  GoToScene(event);
}

void SeatingHandlers::GoToScene(const TableEvent& event) {
  const URL& url = *Context().url;
  // Only MMmode 1 leads to the loading scene; a push without the field, or with another value,
  // goes to the main menu.
  const bool toLoading = event.Has(0, "MMmode") && event.Entry(0).MMmode == 1;
  net.Owner().Scenes()->Load(toLoading ? url.LOADING_SCENE : url.MAIN_MENU_SCENE);
}

}  // namespace kp
