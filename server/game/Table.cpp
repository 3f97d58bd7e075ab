/*
 * Seats players at a card table, routes their requests to the game's moves and keeps its timers
 * and seat counts. Work arrives through Post, Dispatch or Later as strand tasks that do nothing
 * once the table is gone or closed. While pending_ is set, timer steps and player events are
 * parked in deferred_ rather than run. Results go out as pushes to the seats and as calls on
 * owner_, which hears who sat, who left and which bots came back. The strand runs one task at a
 * time, so phase_, turn_ and seats_ need no lock.
 */
#include "server/game/Table.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

#include "wire/ClientRecords.h"

namespace kp::server {

namespace {

constexpr int kSeats = 5;

// What each push makes the clients wait before they show the next one.
std::chrono::milliseconds ClientDelay(std::string_view message) {
  struct Delay {
    std::string_view message;
    int ms;
  };
  static constexpr Delay kDelays[] = {
      {"start_game", 3000}, {"play_chaal", 1000}, {"side_show", 2000},
      {"side_show_winner", 2000}, {"force_side_show", 4000}, {"force_side_show_winner", 2000},
      {"pot_limit_over", 2000}, {"user_show", 2000}, {"user_winner_card", 2000},
      {"user_winner", 2000}, {"OLC_winning_amount", 2000}, {"game_finished", 5000}};
  for (const Delay& d : kDelays) {
    if (d.message == message) return std::chrono::milliseconds{d.ms};
  }
  // Pushes not listed above, such as "send_message" or "leave_table", add no wait.
  return std::chrono::milliseconds{0};
}

// Room for the push to travel and the client to reach it in its next frame.
constexpr std::chrono::milliseconds kPaceMargin{250};

// The name comes from one client and is relayed to the table, so only 1 to 64 letters, digits,
// '_', '-' and '.' pass, without two dots in a row: "rose_1.png" is accepted, "a/b" and "a..b" are
// not.
bool IsAssetName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
  });
}

// The whole text must be a number from 0 to 999: "12" passes, while "", "12x", "-1" and "1000"
// fail. Comparing end with the end of the text is what rejects "12x".
bool IsGiftIndex(std::string_view text) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && value >= 0 && value < 1000;
}

template <class R>
R ReadClientRecord(std::string_view plainJson) {
  // Malformed JSON is turned into a Refusal, so handlers raise the same exception for a bad record
  // as for a move that is not allowed.
  try {
    return ReadRecord<R>(plainJson);
  } catch (const JsonError&) {
    throw Refusal("Invalid request");
  }
}

}  // namespace

// limits_ reads config_ and settings_, and settings_ is initialised through settingsHolder_.
// Members are initialised in the order the class declares them, so that order has to be kept
// there.
Table::Table(TableConfig config, std::shared_ptr<Scheduler> strand, Ledger& ledger,
             std::shared_ptr<const GameSettings> settings, std::shared_ptr<OwnerHandle> owner,
             std::unique_ptr<RandomSource> random, LedgerQueue* ledgerQueue)
    : config_(std::move(config)),
      strand_(std::move(strand)),
      ledger_(ledger),
      settingsHolder_(std::move(settings)),
      settings_(*settingsHolder_),
      owner_(std::move(owner)),
      random_(std::move(random)),
      limits_(LimitsFor(config_.type, config_.boot, settings_.chaalLimitFactor,
                        settings_.potLimitFactor, settings_.maxBlind)),
      variationTable_(IsVariationType(config_.type)),
      ledgerQueue_(ledgerQueue) {}

void Table::Post(std::function<void(Table&)> task) { strand_->Post(AsStrandTask(std::move(task))); }

void Table::Dispatch(std::function<void(Table&)> task) {
  strand_->Dispatch(AsStrandTask(std::move(task)));
}

std::function<void()> Table::AsStrandTask(std::function<void(Table&)> task) {
  // The queued task holds a weak reference, so waiting work does not keep a table alive; the lock
  // then keeps it alive while the step runs. weak_from_this needs the table to be owned by a
  // shared_ptr.
  return [weak = weak_from_this(), task = std::move(task)] {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    TaskScope scope(*self);
    self->Step([self = self.get(), task] { task(*self); });
  };
}

TimerHandle Table::Later(std::chrono::milliseconds delay, std::function<void()> step) {
  // A step that has to wait for the ledger's answer may be cancelled meanwhile.
  auto revoked = std::make_shared<std::atomic<bool>>(false);
  auto timer = strand_->After(delay, [weak = weak_from_this(), step = std::move(step), revoked] {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    TaskScope scope(*self);
    if (!self->pending_) return (void)self->Guarded(step);
    // When the timer fires the scheduler marks its own flag, which then no longer shows whether
    // Cancel was called; revoked does. If a turn timer fires while pending_ is set and Arm then
    // replaces it, the parked step finds revoked true and does nothing.
    self->deferred_.push_back([step, revoked] {
      if (!revoked->load()) step();
    });
  });
  return TimerHandle(std::move(timer), std::move(revoked));
}

void Table::Arm(TimerHandle& slot, std::chrono::milliseconds delay, std::function<void()> step) {
  // Overwriting a handle does not stop its call, so the old one is cancelled first; a slot thus
  // has at most one live timer.
  slot.Cancel();
  slot = Later(delay, std::move(step));
}

void Table::Pace(std::string_view message) { pace_ += ClientDelay(message); }

std::chrono::milliseconds Table::TakePace() {
  // Adds up what was pushed since the last call, then starts again from zero. After "user_show"
  // and "user_winner" the wait is 2000 + 2000 + 250 = 4250 ms; with nothing pushed it is 250 ms.
  const auto pace = pace_ + kPaceMargin;
  pace_ = std::chrono::milliseconds{0};
  return pace;
}

// --- Seating ---------------------------------------------------------------------------------

void Table::Join(const std::string& playerId, std::shared_ptr<PlayerLink> link) {
  // Someone already seated gets the same seat back with the new link, so a player never takes two
  // seats through Join.
  const int seat = FindSeat(playerId);
  if (seat >= 0) {
    Rejoin(Player(seat), std::move(link));
    return;
  }
  SeatPlayer(playerId, std::move(link), false);
}

void Table::SeatPlayer(const std::string& playerId, std::shared_ptr<PlayerLink> link, bool bot) {
  auto account = ledger_.Find(playerId);
  const int seat = FreeSeat();
  if (!account || seat < 0) {
    if (link) {
      // Refuse takes a SeatedPlayer, so a caller without a seat gets a temporary one that carries
      // just the link.
      SeatedPlayer stranger;
      stranger.link = link;
      Refuse(stranger, "new_players_connected", account ? "Table is full" : "Unknown player");
    }
    // The owner is told even though nobody sat down: a bot is handed back and a human is reported
    // as having left.
    owner_->With([&](TableOwner& o) {
      if (bot) o.ReturnBot(playerId);
      else o.PlayerLeft(config_.tbid, playerId);
    });
    ReportSeats();
    return;
  }
  SeatedPlayer& player = seats_[seat].emplace();
  player.account = std::move(*account);
  player.bot = bot;
  player.seat = seat;
  player.link = std::move(link);
  // A bot short of chips is topped up when the next game starts.
  if (bot) player.account.chips = std::max(player.account.chips, BotTopUpTarget());
  if (!bot) PushTo(player, "get_table_info", {TableInfoEntry()});
  // Built once per viewer, because AllSeatEntries depends on who is looking.
  Push("new_players_connected",
       [this](const SeatedPlayer& viewer) { return AllSeatEntries(viewer, true); });
  spdlog::info("table {}: {} sits at seat {}", config_.tbid, playerId, seat);
  if (!bot) owner_->With([&](TableOwner& o) { o.PlayerSeated(config_.tbid, playerId); });
  ReportSeats();
  ScheduleBotFill();
  MaybeStart();
}

void Table::Rejoin(SeatedPlayer& player, std::shared_ptr<PlayerLink> link) {
  player.graceTimer.Cancel();
  // A newer connection replaces the older one, which is closed. The pointers are compared so that
  // rejoining with the same link does not close it.
  if (player.link && player.link != link) player.link->Close();
  player.link = std::move(link);
  SendTableTo(player);
}

void Table::SendTableTo(const SeatedPlayer& viewer) {
  PushTo(viewer, "get_table_info", {TableInfoEntry()});
  PushTo(viewer, "new_players_connected", AllSeatEntries(viewer, true));
}

void Table::Disconnected(const std::string& playerId, const PlayerLink* link) {
  const int seat = FindSeat(playerId);
  // The link must still be the seat's own. After Rejoin has put in a new connection, the late
  // notice about the old one is ignored and the player stays connected.
  if (seat < 0 || Player(seat).link.get() != link) return;
  SeatedPlayer& player = Player(seat);
  player.link.reset();
  // Captures the id and not the seat number, since by then the seat may be empty or hold someone
  // else. GraceOver looks the player up again and leaves him alone if he is back.
  player.graceTimer = Later(settings_.disconnectGrace, [this, playerId] { GraceOver(playerId); });
}

void Table::GraceOver(const std::string& playerId) {
  const int seat = FindSeat(playerId);
  if (seat >= 0 && !Player(seat).Connected()) RemovePlayer(seat, {}, {});
}

void Table::RemovePlayer(int seat, std::string_view title, std::string_view body) {
  SeatedPlayer& player = Player(seat);
  // These flags are taken before the seat is emptied and before the phase changes below, as
  // AfterFold and the side show branch depend on the state at the moment of leaving.
  const bool wasInGame = GameOn() && player.inGame;
  const bool wasTurn = wasInGame && turn_ == seat && phase_ == Phase::Turn;
  const bool inSideShow =
      phase_ == Phase::SideShow && (seat == sideShowAsker_ || seat == sideShowAsked_);
  Push(
      "leave_table", [&](const SeatedPlayer&) { return std::vector<Entry>{ShortEntry(player)}; },
      title, body);
  player.graceTimer.Cancel();
  // Copied because player refers into the seat, which the reset below destroys.
  const std::string id = player.Id();
  const bool bot = player.bot;
  seats_[seat].reset();
  spdlog::info("table {}: {} leaves seat {}", config_.tbid, id, seat);
  owner_->With([&](TableOwner& o) {
    if (bot) o.ReturnBot(id);
    else o.PlayerLeft(config_.tbid, id);
  });
  // With either party gone the side show cannot be answered. The game goes to Between, and
  // NextTurn runs once the clients have caught up.
  if (inSideShow) {
    sideShowAsker_ = sideShowAsked_ = -1;
    phase_ = Phase::Between;
    Arm(phaseTimer_, TakePace(), [this] { NextTurn(); });
  }
  // wasTurn is true only in Phase::Turn, so a player who leaves during a side show is passed on as
  // not holding the turn.
  if (wasInGame) AfterFold(wasTurn);
  // If the leaver was the one choosing, a variation is drawn in his place so the game need not
  // wait for him.
  if (phase_ == Phase::ChoosingVariation && seat == chooser_) {
    SetVariation(seat, static_cast<Variation>(1 + random_->Below(4)));
  }
  ReportSeats();
}

void Table::ReportSeats() {
  const int humans = HumanCount();
  const int bots = SeatedCount() - humans;
  owner_->With([&](TableOwner& o) { o.SeatsChanged(config_.tbid, humans, bots); });
}

void Table::MaybeStart() {
  // Safe to call after each seating, since only a table in Waiting goes on. One human and one bot
  // are enough to start; three bots alone are not.
  if (phase_ != Phase::Waiting || SeatedCount() < 2 || HumanCount() == 0) return;
  phase_ = Phase::Starting;
  Arm(phaseTimer_, settings_.startDelay, [this] { StartGame(); });
}

void Table::Close() {
  if (closed_) return;
  // A pot the ledger cannot give back now stays in escrow, and in the mirror, until next start.
  if (potId_.empty() || RefundPotNow()) potMirror_ = 0;
  contributions_.clear();
  pending_.reset();
  deferred_.clear();
  retryTimer_.Cancel();
  pot_ = 0;
  phaseTimer_.Cancel();
  botTimer_.Cancel();
  botFillTimer_.Cancel();
  for (auto& seat : seats_) {
    if (!seat) continue;
    seat->graceTimer.Cancel();
    // Only the bots are handed back here; for humans no PlayerLeft is reported.
    if (seat->bot) owner_->With([&](TableOwner& o) { o.ReturnBot(seat->Id()); });
  }
  // Tasks and timers already on the strand check this flag and return without touching the table.
  closed_ = true;
}

// --- Client events ---------------------------------------------------------------------------

void Table::OnPlayerEvent(const std::string& playerId, std::string_view event,
                          std::string_view plainJson) {
  if (pending_) {
    // The views may not outlive this call, so their text is copied. When replayed, the event goes
    // through the seat lookup again, so one from a player who has left meanwhile is dropped.
    deferred_.push_back([this, id = playerId, e = std::string(event), json = std::string(plainJson)] {
      OnPlayerEvent(id, e, json);
    });
    return;
  }
  const int seat = FindSeat(playerId);
  if (seat < 0) return;
  spdlog::debug("table {}: {} from {} at seat {}", config_.tbid, event, playerId, seat);
  mover_ = Mover{playerId, std::string(event)};
  const bool done = Guarded([&] { Dispatch(seat, event, plainJson); });
  mover_.reset();
  // An event that went through, even chat, clears the count of missed turns. The seat is checked
  // again because "leave_table" and "switch_table" empty it.
  if (done && seats_[seat] && seats_[seat]->Id() == playerId) seats_[seat]->missedTurns = 0;
}

std::int64_t ParseMultiplier(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one integer that fits 64 bits, so "", "2x" and an overflowing number
  // are all refused.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
    throw Refusal("Invalid amount");
  }
  return value;
}

// Runs inside Guarded, called from OnPlayerEvent. Handlers report a request they turn down by
// throwing Refusal.
void Table::Dispatch(int seat, std::string_view event, std::string_view plainJson) {
  if (event == "play_chaal") {
    PlayChaal(seat, ParseMultiplier(ReadClientRecord<PlayerChaalJSON>(plainJson).multiplier));
  } else if (event == "pack") {
    Pack(seat, false);
  } else if (event == "user_show") {
    UserShow(seat);
  } else if (event == "side_show") {
    AskSideShow(seat);
  } else if (event == "force_side_show") {
    ForceSideShow(seat);
  } else if (event == "side_show_accept" || event == "side_show_decline") {
    AnswerSideShow(seat, event == "side_show_accept");
  } else if (event == "view_cards") {
    ViewCards(seat);
  } else if (event == "set_variations") {
    auto variation = ParseVariation(ReadClientRecord<SelectVariationJSON>(plainJson).var_type);
    if (!variation) throw Refusal("Unknown variation");
    // Only the chooser may answer, and only while the choice is open; a late answer, after the
    // phase has moved on, is refused.
    if (phase_ != Phase::ChoosingVariation || seat != chooser_) throw Refusal("Not your choice");
    SetVariation(seat, *variation);
  } else if (event == "send_message") {
    SendMessage(seat, plainJson);
  } else if (event == "send_items") {
    SendItems(seat, plainJson);
  } else if (event == "leave_table") {
    LeaveTable(seat);
  } else if (event == "switch_table") {
    SwitchTable(seat);
  } else {
    throw Refusal("Unknown request");
  }
}

void Table::LeaveTable(int seat) { RemovePlayer(seat, {}, {}); }

void Table::SwitchTable(int seat) {
  if (config_.type == "private") throw Refusal("Private tables cannot be switched");
  // Link and id are copied first, because RemovePlayer empties the seat. The owner hears
  // PlayerLeft for this table before it is asked to find another.
  auto link = Player(seat).link;
  const std::string id = Player(seat).Id();
  RemovePlayer(seat, {}, {});
  owner_->With([&](TableOwner& o) { o.SwitchTable(config_.tbid, config_.type, config_.boot, id, link); });
}

void Table::SendMessage(int seat, std::string_view plainJson) {
  auto chat = ReadClientRecord<ChaatJSON>(plainJson);
  // The record carries its own sender id, which must match the seat the event came from, so nobody
  // can speak in another player's name.
  if (chat.playerId != Player(seat).Id()) throw Refusal("Unknown player");
  if (chat.messages.empty() || chat.messages.size() > settings_.maxMessageLength) {
    throw Refusal("Invalid message");
  }
  Entry entry = ShortEntry(Player(seat));
  entry.messages = std::move(chat.messages);
  PushSame("send_message", {std::move(entry)});
}

void Table::SendItems(int seat, std::string_view plainJson) {
  auto gift = ReadClientRecord<GiftItemsJSON>(plainJson);
  if (gift.firstPerson != Player(seat).Id()) throw Refusal("Unknown player");
  if (gift.secondPerson.empty() || FindSeat(gift.secondPerson) < 0) {
    throw Refusal("Player not at the table");
  }
  // The type decides how itemNumber is read: for "local" it is an asset name, for anything else a
  // number.
  const bool valid = gift.type == "local" ? IsAssetName(gift.itemNumber)
                                          : IsGiftIndex(gift.itemNumber);
  if (!valid) throw Refusal("Invalid gift");
  Entry entry;
  entry.type = std::move(gift.type);
  entry.firstPerson = std::move(gift.firstPerson);
  entry.secondPerson = std::move(gift.secondPerson);
  entry.itemNumber = std::move(gift.itemNumber);
  PushSame("send_items", {std::move(entry)});
}

// --- Helpers ---------------------------------------------------------------------------------

int Table::FindSeat(std::string_view playerId) const {
  for (int s = 0; s < kSeats; ++s) {
    if (seats_[s] && seats_[s]->Id() == playerId) return s;
  }
  return -1;
}

int Table::FreeSeat() const {
  // settings_.seats can lower the number of seats handed out but not raise it above kSeats. With
  // 3, new players get seats 0 to 2 and a fourth finds none.
  for (int s = 0; s < std::min(kSeats, settings_.seats); ++s) {
    if (!seats_[s]) return s;
  }
  return -1;
}

int Table::NextInGame(int from) const {
  // The search ends at from itself, so a player alone in the game is his own next; -1 means nobody
  // is in it. From seat 4 the first one tried is (4 + 1 + 5) % 5 = 0.
  for (int step = 1; step <= kSeats; ++step) {
    const int s = (from + step + kSeats) % kSeats;
    if (seats_[s] && seats_[s]->inGame) return s;
  }
  return -1;
}

int Table::PreviousInGame(int from) const {
  for (int step = 1; step <= kSeats; ++step) {
    // In C++ the remainder of a negative number is negative, hence the second step: from seat 0,
    // -1 % 5 is -1, and (-1 + 5) % 5 gives seat 4.
    const int s = ((from - step) % kSeats + kSeats) % kSeats;
    if (seats_[s] && seats_[s]->inGame) return s;
  }
  return -1;
}

int Table::PlayersInGame() const {
  return static_cast<int>(std::count_if(seats_.begin(), seats_.end(),
                                        [](const auto& s) { return s && s->inGame; }));
}

int Table::SeatedCount() const {
  return static_cast<int>(
      std::count_if(seats_.begin(), seats_.end(), [](const auto& s) { return s.has_value(); }));
}

int Table::HumanCount() const {
  return static_cast<int>(
      std::count_if(seats_.begin(), seats_.end(), [](const auto& s) { return s && !s->bot; }));
}

std::vector<int> Table::TurnOrder() const {
  std::vector<int> order;
  // Starts left of the dealer in seat numbers and ends with the dealer: with dealer 3 and a full
  // table, 4, 0, 1, 2, 3. Everyone seated is listed, whether or not he is in the game.
  for (int step = 1; step <= kSeats; ++step) {
    const int s = (dealer_ + step + kSeats) % kSeats;
    if (seats_[s]) order.push_back(s);
  }
  return order;
}

bool Table::GameOn() const {
  // Waiting and Starting do not count, so someone who leaves before the deal is not treated as
  // folding.
  return phase_ == Phase::Between || phase_ == Phase::ChoosingVariation ||
         phase_ == Phase::Turn || phase_ == Phase::SideShow;
}

void Table::RequireTurn(int seat) const {
  // During a side show the phase is not Turn, so even the player whose turn it was is refused.
  if (phase_ != Phase::Turn || turn_ != seat) throw Refusal("Not your turn");
}

double Table::Elapsed(GameClock::time_point since) const {
  // Reads the strand's clock, so the result follows a test's manual time; it is in seconds with
  // fractions.
  return std::chrono::duration<double>(strand_->Now() - since).count();
}

std::int64_t Table::StakeFor(const SeatedPlayer& player) const {
  // While stake_ is still zero, the boot stands in as the base amount.
  return ChaalAmount(stake_ > 0 ? stake_ : config_.boot, player.seen);
}

}  // namespace kp::server
