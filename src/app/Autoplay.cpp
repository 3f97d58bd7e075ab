/*
 * Drives a whole unattended run through callbacks: Start hands control to the session, whose hooks
 * report each menu, each table built and each handled push, while Watch looks at the clock every
 * frame. The first menu goes through the economy run to ChooseTable, and the finished games
 * counted in OnHandled lead to LeaveTable. The next menu is then checked against the server's
 * chips once its scene has loaded. The flags leaving_, tableSeen_ and finished_ and the count
 * games_ decide what a menu or a push means at that moment. Failures are collected in failures_,
 * which alone sets the exit code.
 */
#include "app/Autoplay.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <utility>

#include "app/EconomyRun.h"
#include "app/FriendClient.h"
#include "app/MenuBot.h"
#include "app/StartupBot.h"
#include "app/TableBot.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "backend/SettingsKeys.h"
#include "platform/store/SettingsStore.h"
#include "lobby/FillMainMenu.h"
#include "lobby/OpenClosePopup.h"
#include "net/NetworkManager.h"
#include "platform/scene/Button.h"
#include "platform/scene/SceneManager.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/text/LegacyDevanagari.h"
#include "scenes/TableSceneBuilder.h"
#include "server/bootstrap/GameServer.h"
#include "server/ledger/SqliteLedger.h"
#include "platform/services/Services.h"
#include "table/TableElements.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableEvent.h"
#include "format/NumberFormat.h"

namespace kp {

// The session is built from options_, not from the parameter, which has been moved from by then.
// Hooks() runs while the members declared after session_ do not exist yet. It only captures this,
// so no hook may be called before the constructor has ended.
Autoplay::Autoplay(Engine& engine, SceneManager& scenes, SettingsStore& settings,
                   AutoplayOptions options)
    : engine_(engine),
      options_(std::move(options)),
      session_(engine, scenes, settings, options_, Hooks()),
      scenes_(scenes) {}

// The helpers that work on the session and the engine go first, then the frame callback. Once
// alive_ is destroyed with the other members, the listener left in the scene manager finds its
// weak pointer expired and does nothing.
Autoplay::~Autoplay() {
  economy_.reset();
  friend_.reset();
  bot_.reset();
  menuBot_.reset();
  watch_.Reset();
}

TableSession::Hooks Autoplay::Hooks() {
  TableSession::Hooks hooks;
  hooks.onTableBuilt = [this](const TableSceneView& view, NetworkManager& net) {
    OnTableBuilt(view, net);
  };
  hooks.onHandled = [this](const TableEvent& event, bool completed) { OnHandled(event, completed); };
  hooks.onFailed = [this](const std::string& why) { Fail(why, true); };
  hooks.onMenu = [this](const MainMenuView& view) { OnMenu(view); };
  return hooks;
}

// The first menu picks the table; the menu after the last game ends the run; a menu in between
// means the table sent the player away.
void Autoplay::OnMenu(const MainMenuView& view) {
  // The bot and the friend belong to a table, and a menu means that table is gone.
  bot_.reset();
  friend_.reset();
  if (finished_) return;
  if (leaving_) {
    backInMenu_ = std::make_unique<MainMenuView>(view);  // checked once the scene is up
    return;
  }
  // When sitting out, this menu is the expected end. Its notice is not open yet, so the view is
  // kept and Watch polls it.
  if (tableSeen_ && options_.sitOut) {
    bootedMenu_ = std::make_unique<MainMenuView>(view);
    return;
  }
  // With no game finished, a return to the menu is no failure: the code falls through and a table
  // is chosen again.
  if (games_ > 0) return Fail("the table sent the player back to the menu after " +
                              std::to_string(games_) + " games", true);
  const Label* name = view.menu ? view.menu->profileNameText : nullptr;
  std::printf("the menu shows the player %s\n", name ? name->text.c_str() : "(no name)");
  std::fflush(stdout);
  // What the purchase journal holds, a due bonus and a product to buy come before the table.
  economy_->OnMenu(view, [this, view] { ChooseTable(view); });
}

// Called back by the economy run, possibly many frames after OnMenu, so the callback holds its own
// copy of the view.
void Autoplay::ChooseTable(const MainMenuView& view) {
  menuBot_ = std::make_unique<MenuBot>(engine_, view, options_.table, "", 5u);
}

// Compares the server's record with both the formatted label and the raw number the client holds,
// since either could be stale alone. With a configured server there is no ledger to ask, so the
// record from the last finished game stands in.
void Autoplay::CheckMenuChips(const MainMenuView& view) {
  std::string record = ServerChips();
  if (record.empty()) record = lastRecord_;
  const Label* label = view.menu->profileChipsText;
  const std::string shown = label ? label->text : "";
  const std::int64_t held = session_.Context().gameManager->localPlayerChips;
  std::printf("back in the menu: chips shown %s (%lld), server record %s\n", shown.c_str(),
              static_cast<long long>(held), record.c_str());
  try {
    // An empty record makes stoll throw, which is how a missing account ends up in the catch
    // below.
    const std::int64_t expected = std::stoll(record);
    if (shown != NumberFormat::FormatNumberOnTable(expected) || held != expected)
      Fail("the menu shows " + shown + " (" + std::to_string(held) + ") but the server has " + record);
  } catch (const std::exception&) {
    Fail("the server has no record of " + session_.LocalPlayerId());
  }
}

// As a player leaves: the Leave button, then the confirmation in its panel.
void Autoplay::LeaveTable() {
  const TableSceneView* view = session_.View();
  NetworkManager* net = session_.Net();
  // Set before the buttons are pressed: from here on OnHandled ignores pushes, and OnMenu takes
  // the next menu as the end of the run.
  leaving_ = true;
  bot_.reset();
  const std::uint64_t queued = net ? net->networkResponses.size() : 0;
  std::printf("played %d games: %llu pushes received, %llu handled, %llu still queued\n", games_,
              static_cast<unsigned long long>(received_), static_cast<unsigned long long>(handled_),
              static_cast<unsigned long long>(queued));
  // Each push that arrived must be either handled or still waiting. With 40 received, 38 handled
  // and 1 queued, one was dropped. OnHandled has already counted the push that led here.
  if (received_ != handled_ + queued)
    Fail(std::to_string(received_ - handled_ - queued) + " pushes were dropped");
  if (friend_) std::printf("the friend at the private table made %d moves\n", friend_->Moves());
  std::fflush(stdout);
  // The confirmation is clicked only if the first click was accepted. A refused click is fatal
  // because the run would otherwise wait for a menu that is not coming.
  const bool pressed = view && view->leaveButton && view->leaveButton->Click() &&
                       view->leaveConfirmButton && view->leaveConfirmButton->Click();
  if (!pressed) Fail("the Leave button could not be pressed", true);
}

void Autoplay::Start() {
  // Added before the session starts, so that the first scene is reported too.
  scenes_.onSceneLoaded.AddListener([this, alive = std::weak_ptr<bool>(alive_)](Scene& s) {
    if (!alive.expired()) OnSceneLoaded(s.Name());
  });
  startup_ = std::make_unique<StartupBot>(engine_, scenes_, options_.language,
                                          [this](const std::string& why) { Fail(why, true); });
  if (!options_.socialLoginName.empty()) startup_->UseSocialLogin();
  // The session has not started at this point, so both lambdas look up its context only when they
  // are called.
  startup_->WatchLogin(
      [this] { return session_.Context().settings.GetFloat(settings_keys::kFacebook) == 1.f; },
      [this] { return session_.Context().gameManager->loadingCanvas->IsShown(); });
  session_.Start();
  // Its constructor reads the session's context and hooks into the store there, so it has to
  // follow session_.Start().
  economy_ = std::make_unique<EconomyRun>(engine_, session_, options_.buy, options_.stopAfterReceipt,
                                           [this](std::string why) { Fail(std::move(why)); });
  // One share more than the games asked for leaves time for the start, the menu and the way back:
  // 3 games at 90 seconds give 360 seconds.
  deadline_ = engine_.UnscaledTime() + options_.secondsPerGame * (options_.games + 1);
  watch_ = engine_.AddUpdate([this] { Watch(); });
}

void Autoplay::OnTableBuilt(const TableSceneView& view, NetworkManager& net) {
  if (menuBot_) std::printf("the menu chose a %s table at %s\n", options_.table.c_str(),
                            menuBot_->Chosen().c_str());
  menuBot_.reset();
  tableSeen_ = true;
  // Without a bot nobody answers the local seat's turns, which is what gets the player booted when
  // sitting out.
  if (!options_.sitOut) bot_ = std::make_unique<TableBot>(engine_, view, 7u);
  // Counts arrivals, while OnHandled counts completed handling; LeaveTable compares the two.
  net.socket->On("tableResponse", [this](const std::string&) { ++received_; });
}

void Autoplay::OnHandled(const TableEvent& event, bool completed) {
  if (leaving_) return;
  ++handled_;
  const std::string& kind = event.Data().responseMessage;
  std::printf("push %-22s %s%s%s\n", kind.c_str(), SeatLine().c_str(), StatusLine().c_str(),
              Refusal(event).c_str());
  std::fflush(stdout);
  if (!completed) Fail("the handler of \"" + kind + "\" failed");
  // Tried after every push because the code's label may still be empty after the first ones; once
  // the friend exists the call returns at once.
  InviteGuest();
  if (kind != "game_finished" || !event.Data().IsSuccess()) return;
  CheckChips(event);
  // CheckChips runs before this increment, which is why it names the game as games_ + 1. When
  // sitting out, games are counted but never end the run.
  if (++games_ >= options_.games && !options_.sitOut) LeaveTable();
}

void Autoplay::InviteGuest() {
  const TableSceneView* view = session_.View();
  if (friend_ || leaving_ || !view || options_.table != "private") return;
  const Label* code = view->tableElements->privateTableCodeText;
  if (!code || code->text.empty()) return;
  std::printf("private table code %s: a friend joins\n", code->text.c_str());
  // The friend keeps its files in a subfolder of its own, apart from this client's data.
  friend_ = std::make_unique<FriendClient>(engine_, session_.Deployment(),
                                           options_.dataFolder / "friend", code->text,
                                           [this](const std::string& why) { Fail(why, true); });
}

// The embedded server's ledger; empty with a configured server.
std::string Autoplay::ServerChips() {
  server::GameServer* server = session_.EmbeddedServer();
  if (!server) return "";
  auto account = server->Ledger().Find(session_.LocalPlayerId());
  return account ? std::to_string(account->chips) : "";
}

// The embedded server's ledger, else what the configured server says in its own push.
std::string Autoplay::ServerRecord(const TableEvent& event) {
  const std::string& id = session_.LocalPlayerId();
  if (session_.EmbeddedServer()) return ServerChips();
  // If the push has no entry for the local player the result is empty, and CheckChips reports that
  // as a missing record.
  for (std::size_t i = 0; i < event.EntryCount(); ++i)
    if (event.Entry(i).playerId == id) return event.Entry(i).chips;
  return "";
}

// The seat holds its chips twice: the label must equal the record as formatted for display, and
// the raw string must equal the record character for character.
void Autoplay::CheckChips(const TableEvent& event) {
  const PlayerElements& me = *session_.View()
                                  ->players->_players[GetPlayersWithPosition::kLocalSeat]
                                  .pController->pElements;
  const std::string record = ServerRecord(event);
  const std::string shown = me.chipsText ? me.chipsText->text : "";
  const std::string game = "game " + std::to_string(games_ + 1);
  std::string expected;
  try {
    expected = NumberFormat::FormatNumber(std::stoll(record));
  } catch (const std::exception&) {
    return Fail(game + ": the server has no record of " + session_.LocalPlayerId());
  }
  // Stored only after the record parsed as a number, so CheckMenuChips never falls back on an
  // unreadable one.
  lastRecord_ = record;
  std::printf("%s finished: local chips shown %s (%s), server record %s\n", game.c_str(),
              shown.c_str(), me.chips.c_str(), record.c_str());
  if (shown != expected || me.chips != record)
    Fail(game + ": the local seat shows " + shown + " (" + me.chips + ") but the server has " +
         record);
}

// A push that is not "success" (a move the server refused, most often) says why.
std::string Autoplay::Refusal(const TableEvent& event) {
  const TableResponseData& data = event.Data();
  if (data.IsSuccess()) return "";
  return " refused (" + data.status + "): " + data.popupMessageBody;
}

// The table's message as the player reads it: a Hindi text in Devanagari.
std::string Autoplay::StatusLine() const {
  const TableSceneView* view = session_.View();
  const Label* message = view ? view->tableElements->messageText : nullptr;
  // A message whose object is inactive is not on the screen, so its leftover text is not printed.
  if (!message || message->text.empty() || !message->Owner().ActiveInHierarchy()) return "";
  // The font tells the language: text set in the legacy font holds that font's own codes and must
  // be converted to be readable in a terminal.
  const bool hindi = message->font == LegacyDevanagari::kFontName;
  return "| " + (hindi ? LegacyDevanagari::ToUnicode(message->text) : message->text);
}

// One field per seat in seat order, with a dash for a seat whose panel is hidden or has no label,
// such as "| 500 | - | 750 ".
std::string Autoplay::SeatLine() const {
  std::string line;
  const TableSceneView* view = session_.View();
  if (!view) return line;
  for (const Players& seat : view->players->_players) {
    const PlayerElements& e = *seat.pController->pElements;
    const bool taken = seat.playerPanelObject && seat.playerPanelObject->ActiveSelf();
    line += "| ";
    line += taken && e.chipsText ? e.chipsText->text : std::string("-");
    line += " ";
  }
  return line;
}

void Autoplay::OnSceneLoaded(const std::string& name) {
  std::printf("scene %s\n", name.c_str());
  std::fflush(stdout);
  // Empty for every scene except the menu reached after LeaveTable, so other scenes are only
  // printed.
  if (!backInMenu_) return;
  CheckMenuChips(*backInMenu_);
  backInMenu_.reset();
  Finish();
}

// The notice opens once the menu has its table list.
void Autoplay::ReadBootedOutNotice() {
  const FillMainMenu& menu = *bootedMenu_->menu;
  // Called each frame until the popup opens; if it never does, the deadline in Watch ends the run.
  if (!menu.bootedOutPopup || !menu.bootedOutPopup->IsOpen()) return;
  std::printf("booted out: %s: %s\n", menu.bootedOutTitle->text.c_str(), menu.bootedOutBody->text.c_str());
  std::fflush(stdout);
  bootedMenu_.reset();
  Finish();
}

void Autoplay::Watch() {
  if (finished_) return;
  if (bootedMenu_) ReadBootedOutNotice();
  if (engine_.UnscaledTime() > deadline_)
    Fail("timed out after " + std::to_string(games_) + " games", true);
}

void Autoplay::Fail(std::string why, bool fatal) {
  spdlog::error("autoplay: {}", why);
  failures_.push_back(std::move(why));
  // The run stops at once for a fatal failure, when the session has no network manager to play on
  // with, or at the 21st failure. Otherwise it plays on, and the stored failure still makes the
  // exit code 1.
  if (fatal || !session_.Net() || failures_.size() > 20) finished_ = true;
}

void Autoplay::Finish() { finished_ = true; }

}  // namespace kp
