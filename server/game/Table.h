#pragma once
// One table: five seats, the deck, the pot, the turn and side-show timers and the bots. Every
// member runs on the table's own strand: callers from outside go through Post. Chips move only
// through the Ledger, and every bet goes into the escrow the ledger keeps for the game, so a
// crash loses no pot. The pot is mirrored in an atomic so that the hub can add up every pot at
// any moment.
//
// Ledger writes run on the LedgerQueue (on the strand when there is none) and their answers come
// back on the strand; while one is out, whatever else reaches the table (client events, timers)
// waits its turn, so every step still sees the table as the step before left it. A write the
// ledger cannot make now (LedgerUnavailable) pauses the table with its state kept and is tried
// again with a growing delay; after `ledgerGiveUp` the game ends, every contribution goes back
// and the players are told.
//
// Owned by the TableHub through a shared_ptr; timers hold weak pointers, so a closed table's
// queued calls do nothing. Close() ends the game under way by giving every chip of the pot back
// to the players who put it in.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/TableResponseData.h"
#include "server/game/GameSettings.h"
#include "server/game/SeatedPlayer.h"
#include "server/game/TableOwner.h"
#include "server/ledger/Ledger.h"
#include "server/ledger/LedgerQueue.h"
#include "server/rules/Deck.h"
#include "server/rules/Stakes.h"

namespace kp::server {

struct TableConfig {
  std::string tbid;
  std::string type;
  std::int64_t boot = 0;
  std::string privateCode;
};

// A move the table will not make; the text goes back to the player in the refusal push.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Table : public std::enable_shared_from_this<Table> {
 public:
  // Between: cards are dealt and the clients are still showing the last move.
  enum class Phase { Waiting, Starting, Between, ChoosingVariation, Turn, SideShow, Ending };

  Table(TableConfig config, std::shared_ptr<Scheduler> strand, Ledger& ledger,
        std::shared_ptr<const GameSettings> settings, std::shared_ptr<OwnerHandle> owner,
        std::unique_ptr<RandomSource> random, LedgerQueue* ledgerQueue = nullptr);

  // Runs `task` on the table's strand while the table is open.
  void Post(std::function<void(Table&)> task);
  // The same, run at once when the strand is free (see Scheduler::Dispatch).
  void Dispatch(std::function<void(Table&)> task);

  // The player (who holds a reservation or a seat, as the hub has checked) sits down, or comes
  // back on a new connection.
  void Join(const std::string& playerId, std::shared_ptr<PlayerLink> link);
  void Disconnected(const std::string& playerId, const PlayerLink* link);
  // One client event of a seated player. Refusals go back to him; nothing throws.
  void OnPlayerEvent(const std::string& playerId, std::string_view event,
                     std::string_view plainJson);
  void Close();

  // For tests: the next deal takes these cards from the top (seat order from the dealer's left).
  void StackNextDeal(std::vector<Card> cards) { stacked_ = std::move(cards); }

  const TableConfig& Config() const { return config_; }
  std::int64_t Pot() const { return potMirror_.load(); }
  bool Closed() const { return closed_.load(); }
  Phase CurrentPhase() const { return phase_; }
  const std::optional<SeatedPlayer>& SeatAt(int seat) const { return seats_[seat]; }
  int TurnSeat() const { return turn_; }
  int GamesPlayed() const { return gamesPlayed_; }
  // True while a ledger write failed and is being tried again.
  bool PausedForLedger() const { return paused_; }

 private:
  using Entry = TableResponseDataResponse;
  using EntriesFor = std::function<std::vector<Entry>(const SeatedPlayer& viewer)>;

  // Ledger writes (TableLedger.cpp)
  struct LedgerResult {
    std::vector<Balance> balances;
    std::int64_t potDelta = 0;  // chips the write put into (or took out of) the escrow
  };
  using LedgerJob = std::function<LedgerResult(Ledger&)>;
  using LedgerThen = std::function<void(const LedgerResult&)>;
  using LedgerFailed = std::function<void(std::exception_ptr)>;
  // The player whose event the running step answers: refusals go back to him.
  struct Mover {
    std::string playerId;
    std::string event;
  };
  struct PendingWrite {
    LedgerJob job;
    LedgerThen then;
    LedgerFailed failed;  // empty: the error goes to the mover (or the log) like a throw
    std::optional<Mover> mover;
  };
  // Runs `job` off the strand; `then` (or `failed`) runs on the strand with its answer.
  void Record(LedgerJob job, LedgerThen then, LedgerFailed failed = {});
  void SubmitPending();
  void OnLedgerAnswer(LedgerResult result, std::exception_ptr error);
  void RetryLater();
  void ResumeAfterPause();
  void AbandonGame();
  // Runs a step now, or after the ledger's answer when a write is out.
  void Step(std::function<void()> step);
  bool Guarded(const std::function<void()>& step);
  void RunDeferred();
  bool RefundPotNow();

  // Seating (Table.cpp)
  void SeatPlayer(const std::string& playerId, std::shared_ptr<PlayerLink> link, bool bot);
  void Rejoin(SeatedPlayer& player, std::shared_ptr<PlayerLink> link);
  void SendTableTo(const SeatedPlayer& viewer);
  void RemovePlayer(int seat, std::string_view title, std::string_view body);
  void GraceOver(const std::string& playerId);
  void ReportSeats();
  void MaybeStart();
  void Dispatch(int seat, std::string_view event, std::string_view plainJson);
  void LeaveTable(int seat);
  void SwitchTable(int seat);
  void SendMessage(int seat, std::string_view plainJson);
  void SendItems(int seat, std::string_view plainJson);

  // The game (TableGame.cpp)
  void StartGame();
  void GameStarted(const std::vector<int>& ready, const LedgerResult& boots);
  bool RefreshChips(SeatedPlayer& player);
  std::int64_t BotTopUpTarget() const;
  int NextDealer(const std::vector<int>& ready) const;
  void DealCards();
  void ChooseVariation();
  void SetVariation(int seat, Variation variation);
  void BeginTurn(int seat);
  void TurnTimedOut();
  void PlayChaal(int seat, std::int64_t multiplier);
  void Pack(int seat, bool timedOut);
  void AfterFold(bool wasTurn);
  void ViewCards(int seat);
  void AfterMove(std::chrono::milliseconds pause);
  void NextTurn();
  void PotLimitOver();
  void FinishWith(std::vector<int> winners, bool showHands);
  void PayWinners(const std::vector<int>& winners, std::function<void()> then);
  void GameFinished();
  void AnnounceGameFinished();
  void ClearGame();
  void BootIdlePlayers();

  // Shows (TableShows.cpp)
  void UserShow(int seat);
  void AskSideShow(int seat);
  void AnswerSideShow(int seat, bool accept);
  void ForceSideShow(int seat);
  void ShowdownOfTwo(int asker, int other, std::string_view winnerMessage);
  // Debits the bet into the game's escrow; `then` runs once the ledger has recorded it.
  void PayToPot(int seat, std::int64_t amount, std::string_view reason, std::function<void()> then,
                std::int64_t forceSideShows = 0);

  // Bots (TableBots.cpp)
  void ScheduleBotFill();
  void FillWithBots();
  void MaybeBotTurn(int seat);
  void BotTurn(int seat);
  void BotAnswerSideShow(int seat);
  void BotChooseVariation(int seat);
  void MaybeBotChat(int seat, std::string_view line, int percent);
  std::chrono::milliseconds BotThinkTime();

  // Pushes (TableResponses.cpp)
  Entry SeatEntry(const SeatedPlayer& player) const;
  Entry WithCards(Entry entry, const SeatedPlayer& player) const;
  Entry ShortEntry(const SeatedPlayer& player) const;
  Entry TableInfoEntry() const;
  std::vector<Entry> AllSeatEntries(const SeatedPlayer& viewer, bool forJoin) const;
  std::vector<Entry> ActiveEntries() const;
  void Push(std::string_view message, const EntriesFor& entries,
            std::string_view popupTitle = {}, std::string_view popupBody = {});
  void PushSame(std::string_view message, std::vector<Entry> entries);
  void PushTo(const SeatedPlayer& viewer, std::string_view message, std::vector<Entry> entries,
              std::string_view popupTitle = {}, std::string_view popupBody = {});
  void Refuse(const SeatedPlayer& viewer, std::string_view event, std::string_view reason);
  // The link a push of the running strand task goes to, held until the task ends: what one task
  // pushes to one client leaves together.
  PlayerLink& Outgoing(const std::shared_ptr<PlayerLink>& link);
  void ReleaseHeld();
  std::function<void()> AsStrandTask(std::function<void(Table&)> task);
  // Marks a strand task (a posted task, a timer, a ledger answer) for Outgoing.
  struct TaskScope {
    explicit TaskScope(Table& table) : table(table) { ++table.taskDepth_; }
    ~TaskScope() {
      if (--table.taskDepth_ == 0) table.ReleaseHeld();
    }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;
    Table& table;
  };

  // Helpers
  TimerHandle Later(std::chrono::milliseconds delay, std::function<void()> step);
  // Replaces the timed call that `slot` holds: the one before is cancelled.
  void Arm(TimerHandle& slot, std::chrono::milliseconds delay, std::function<void()> step);
  // Clients pause after some pushes (an animation runs); the next step waits for them.
  void Pace(std::string_view message);
  std::chrono::milliseconds TakePace();
  bool GameOn() const;
  int FindSeat(std::string_view playerId) const;
  int FreeSeat() const;
  int NextInGame(int from) const;
  int PreviousInGame(int from) const;
  int PlayersInGame() const;
  int SeatedCount() const;
  int HumanCount() const;
  std::vector<int> TurnOrder() const;
  SeatedPlayer& Player(int seat) { return *seats_[seat]; }
  const SeatedPlayer& Player(int seat) const { return *seats_[seat]; }
  void RequireTurn(int seat) const;
  double Elapsed(GameClock::time_point since) const;
  std::int64_t StakeFor(const SeatedPlayer& player) const;

  TableConfig config_;
  std::shared_ptr<Scheduler> strand_;
  int taskDepth_ = 0;
  std::vector<std::shared_ptr<PlayerLink>> held_;  // by Outgoing, in the running task
  Ledger& ledger_;
  std::shared_ptr<const GameSettings> settingsHolder_;
  const GameSettings& settings_;
  std::shared_ptr<OwnerHandle> owner_;
  std::unique_ptr<RandomSource> random_;
  TableLimits limits_;
  bool variationTable_ = false;
  std::atomic<bool> closed_{false};
  LedgerQueue* ledgerQueue_;
  std::optional<PendingWrite> pending_;
  std::deque<std::function<void()>> deferred_;
  std::optional<Mover> mover_;
  bool paused_ = false;
  bool abandoning_ = false;
  GameClock::time_point pausedSince_{};
  int pausedTurn_ = 0;  // turnSerial_ when the pause began
  std::chrono::milliseconds retryDelay_{0};
  TimerHandle retryTimer_;
  std::string potId_;
  int potSerial_ = 0;

  std::array<std::optional<SeatedPlayer>, 5> seats_;
  Phase phase_ = Phase::Waiting;
  TimerHandle phaseTimer_;
  TimerHandle botFillTimer_;
  int dealer_ = -1;
  int turn_ = -1;
  GameClock::time_point turnStarted_{};
  std::int64_t stake_ = 0;
  std::int64_t pot_ = 0;
  std::atomic<std::int64_t> potMirror_{0};
  std::map<std::string, std::int64_t> contributions_;
  std::optional<Variation> variation_;
  int chooser_ = -1;
  int sideShowAsker_ = -1;
  int sideShowAsked_ = -1;
  GameClock::time_point sideShowStarted_{};
  std::vector<Card> stacked_;
  int gamesPlayed_ = 0;
  int turnSerial_ = 0;
  TimerHandle botTimer_;
  std::chrono::milliseconds pace_{0};
};

}  // namespace kp::server
