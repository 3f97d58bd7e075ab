/*
 * Finds each player a seat and carries what his connection sends to the right table. FindTable or
 * JoinPrivateTable reserves a place, a "play" event then ties the connection to it and posts the
 * join, and later events are looked up by connection and passed to the table. Tables answer
 * through the TableOwner methods with who sits, who left and how many remain, and a table with
 * neither humans nor reservations is closed. One mutex guards the maps shared by callers and table
 * strands, so a move is dispatched only after it is released.
 */
#include "server/game/TableHub.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"
#include "server/game/Table.h"
#include "server/game/TableOwner.h"
#include "server/rules/Random.h"

namespace kp::server {

namespace {

constexpr std::string_view kTableEvents[] = {
    "play_chaal", "pack", "user_show", "side_show", "force_side_show", "side_show_accept",
    "side_show_decline", "view_cards", "set_variations", "send_message", "send_items",
    "leave_table", "switch_table"};

void SendRefusal(PlayerLink& link, std::string_view event, std::string_view reason) {
  TableResponseData data;
  data.status = "error";
  data.responseMessage = std::string(event);
  data.popupMessageBody = std::string(reason);
  link.Send("tableResponse", WriteRecord(data));
}

}  // namespace

class TableHubImpl : public TableOwner {
 public:
  struct TableEntry {
    std::shared_ptr<Table> table;
    TableSeat seat;
    int humans = 0;
    int bots = 0;
    std::set<std::string, std::less<>> reserved;
  };
  // `seated` turns true when the player claims his place with "play", and from then on the sweep
  // leaves him alone. `link` only identifies his current connection; the owning pointer sits in
  // Bound.
  struct Member {
    std::string tbid;
    bool seated = false;
    GameClock::time_point reservedAt{};
    const PlayerLink* link = nullptr;
  };
  // Holding the link here keeps it alive as long as its address is a key in `links`, so a new
  // connection can't turn up under the same address.
  struct Bound {
    std::shared_ptr<PlayerLink> link;
    std::string playerId;
  };

  // freeBots is filled from this->settings because the parameter has been moved from, and that
  // works since the member is declared earlier. It is filled backwards so that TakeBot, which
  // takes from the end, starts with the first configured bot.
  TableHubImpl(Scheduler& scheduler, Ledger& ledger, GameSettings settings,
               LedgerQueue* ledgerQueue)
      : scheduler(scheduler),
        ledger(ledger),
        ledgerQueue(ledgerQueue),
        settings(std::make_shared<const GameSettings>(std::move(settings))),
        handle(std::make_shared<OwnerHandle>(this)),
        freeBots(this->settings->botIds.rbegin(), this->settings->botIds.rend()) {}

  ~TableHubImpl() override {
    // Comes before the tables close, so that they no longer reach a hub being destroyed through
    // the handle.
    handle->Clear();
    for (auto& [tbid, entry] : tables) entry.table->Close();
    for (auto& table : closing) table->Close();
  }

  // --- TableOwner, called from the tables' strands ---

  std::optional<std::string> TakeBot() override {
    std::lock_guard lock(mutex);
    if (freeBots.empty()) return std::nullopt;
    std::string id = std::move(freeBots.back());
    freeBots.pop_back();
    return id;
  }

  void ReturnBot(const std::string& botId) override {
    std::lock_guard lock(mutex);
    // A second return of the same bot must not list it twice, or two tables could seat it at once.
    if (std::find(freeBots.begin(), freeBots.end(), botId) == freeBots.end()) {
      freeBots.push_back(botId);
    }
  }

  void PlayerLeft(const std::string& tbid, const std::string& playerId) override {
    std::lock_guard lock(mutex);
    auto member = members.find(playerId);
    // After a switch the member already names the new table. A late report from the old one fails
    // the tbid test, so it can't wipe the new seat or its connection.
    if (member == members.end() || member->second.tbid != tbid) return;
    links.erase(member->second.link);
    if (auto entry = tables.find(tbid); entry != tables.end()) {
      entry->second.reserved.erase(playerId);
    }
    members.erase(member);
  }

  void PlayerSeated(const std::string& tbid, const std::string& playerId) override {
    std::lock_guard lock(mutex);
    if (auto entry = tables.find(tbid); entry != tables.end()) {
      entry->second.reserved.erase(playerId);
    }
  }

  void SeatsChanged(const std::string& tbid, int humans, int bots) override {
    std::lock_guard lock(mutex);
    auto entry = tables.find(tbid);
    if (entry == tables.end()) return;
    entry->second.humans = humans;
    entry->second.bots = bots;
    CloseIfEmpty(entry);
  }

  void SwitchTable(const std::string& fromTbid, const std::string& type, std::int64_t boot,
                   const std::string& playerId, std::shared_ptr<PlayerLink> link) override {
    if (!link) return;
    std::lock_guard lock(mutex);
    TableEntry& entry = PublicTableWithSeat(type, boot, fromTbid);
    Member& member = members[playerId];
    // Marked as seated at once, since his connection is known and there is no "play" to wait for;
    // the sweep then can't drop him while the join is under way.
    member = Member{entry.seat.tbid, true, scheduler.Now(), link.get()};
    links[link.get()] = Bound{link, playerId};
    entry.reserved.insert(playerId);  // until the table has seated him
    entry.table->Post([playerId, link](Table& t) { t.Join(playerId, link); });
  }

  // --- The hub's own work, under the mutex ---

  using TableIt = std::map<std::string, TableEntry>::iterator;

  void CloseIfEmpty(TableIt entry) {
    // Bots alone don't keep a table open, while a reservation does. The entry is erased at the
    // end, so a caller must not use its iterator afterwards.
    if (entry->second.humans > 0 || !entry->second.reserved.empty()) return;
    entry->second.table->Post([](Table& t) { t.Close(); });
    // Its pot still counts until the table has given it back.
    std::erase_if(closing, [](const auto& table) { return table->Closed(); });
    closing.push_back(entry->second.table);
    if (!entry->second.seat.privateCode.empty()) privateCodes.erase(entry->second.seat.privateCode);
    spdlog::info("table {} closes", entry->first);
    tables.erase(entry);
  }

  // A reserved player is counted until the table reports him seated. With 5 seats, 2 humans, 1 bot
  // and 1 reservation, one seat is free.
  int FreeSeats(const TableEntry& entry) const {
    return settings->seats - entry.humans - entry.bots - static_cast<int>(entry.reserved.size());
  }

  TableEntry& MakeTable(std::string_view type, std::int64_t boot, std::string privateCode) {
    char id[32];
    std::snprintf(id, sizeof id, "tb%06llu", static_cast<unsigned long long>(nextTable++));
    TableConfig config{id, std::string(type), boot, std::move(privateCode)};
    TableEntry entry;
    entry.seat = TableSeat{config.tbid, config.type, boot, config.privateCode};
    entry.table = std::make_shared<Table>(config, scheduler.MakeStrand(), ledger, settings, handle,
                                          std::make_unique<SecureRandom>(), ledgerQueue);
    if (!config.privateCode.empty()) privateCodes[config.privateCode] = config.tbid;
    spdlog::info("table {} opens: {} boot {}", config.tbid, config.type, boot);
    // A map keeps its elements in place, so the returned reference stays good when more tables are
    // added.
    return tables.emplace(config.tbid, std::move(entry)).first->second;
  }

  TableEntry& PublicTableWithSeat(std::string_view type, std::int64_t boot,
                                  std::string_view avoid = {}) {
    // Takes the first match in id order, so a new table opens only when no open one of this type
    // and boot has room.
    for (auto& [tbid, entry] : tables) {
      if (tbid != avoid && entry.seat.type == type && entry.seat.bootAmount == boot &&
          entry.seat.privateCode.empty() && FreeSeats(entry) > 0) {
        return entry;
      }
    }
    return MakeTable(type, boot, {});
  }

  std::string FreshPrivateCode() {
    for (;;) {
      char code[16];
      // Padded to six digits: 42 becomes 000042. CloseIfEmpty drops a closing table's code from
      // privateCodes, so that code can come up again.
      std::snprintf(code, sizeof code, "%06u", random.Below(1000000));
      if (!privateCodes.count(code)) return code;
    }
  }

  void Reserve(TableEntry& entry, const std::string& playerId) {
    members[playerId] = Member{entry.seat.tbid, false, scheduler.Now(), nullptr};
    entry.reserved.insert(playerId);
  }

  void SweepReservations() {
    const auto now = scheduler.Now();
    for (auto it = members.begin(); it != members.end();) {
      const Member& m = it->second;
      // With a reservationTime of 30 s, a place reserved at 100 s still holds at 129 s and goes at
      // 130 s.
      if (m.seated || now - m.reservedAt < settings->reservationTime) {
        ++it;
        continue;
      }
      if (auto entry = tables.find(m.tbid); entry != tables.end()) {
        entry->second.reserved.erase(it->first);
        // May erase the table but leaves `members` alone, so `it` is still valid for the erase
        // below.
        CloseIfEmpty(entry);
      }
      it = members.erase(it);
    }
  }

  // The caller holds the mutex. A member whose table has gone counts as having no seat.
  std::optional<TableSeat> SeatOfLocked(std::string_view playerId) const {
    auto member = members.find(playerId);
    if (member == members.end()) return std::nullopt;
    auto entry = tables.find(member->second.tbid);
    if (entry == tables.end()) return std::nullopt;
    return entry->second.seat;
  }

  bool Offers(std::string_view type, std::int64_t boot) const {
    for (const TableKind& kind : settings->kinds) {
      if (kind.type == type) {
        return std::find(kind.bootAmounts.begin(), kind.bootAmounts.end(), boot) !=
               kind.bootAmounts.end();
      }
    }
    return false;
  }

  void Play(const std::shared_ptr<PlayerLink>& link, std::string_view plainJson);
  void Forward(const std::shared_ptr<PlayerLink>& link, std::string_view event,
               std::string_view plainJson);

  Scheduler& scheduler;
  Ledger& ledger;
  LedgerQueue* ledgerQueue;
  std::shared_ptr<const GameSettings> settings;
  std::shared_ptr<OwnerHandle> handle;
  mutable std::mutex mutex;
  std::map<std::string, TableEntry> tables;
  std::vector<std::shared_ptr<Table>> closing;
  std::map<std::string, std::string, std::less<>> privateCodes;
  std::map<std::string, Member, std::less<>> members;
  std::map<const PlayerLink*, Bound> links;
  std::vector<std::string> freeBots;
  SecureRandom random;
  std::uint64_t nextTable = 1;
};

void TableHubImpl::Play(const std::shared_ptr<PlayerLink>& link, std::string_view plainJson) {
  PlayerLoginJSON login;
  try {
    login = ReadRecord<PlayerLoginJSON>(plainJson);
  } catch (const JsonError&) {
    SendRefusal(*link, "new_players_connected", "Invalid request");
    return;
  }
  // Checked before anything else: a refused claim must not touch the real player's seat or link.
  if (!link->ActsFor(login.playerId)) {
    SendRefusal(*link, "new_players_connected", "Please log in again to take your seat.");
    return;
  }
  std::lock_guard lock(mutex);
  auto member = members.find(login.playerId);
  auto entry = member == members.end() ? tables.end() : tables.find(member->second.tbid);
  // A player without a membership also gives tables.end(), so the first test keeps `member` from
  // being read when there is none.
  if (entry == tables.end() || member->second.tbid != login.tbid) {
    SendRefusal(*link, "new_players_connected", "Table not found");
    return;
  }
  if (auto bound = links.find(link.get());
      bound != links.end() && bound->second.playerId != login.playerId) {
    SendRefusal(*link, "new_players_connected", "Already playing as another player");
    return;
  }
  // On a return over a new connection the old one loses its binding, so its late events are
  // refused and its disconnect no longer touches the player.
  if (member->second.link && member->second.link != link.get()) links.erase(member->second.link);
  member->second.link = link.get();
  links[link.get()] = Bound{link, login.playerId};
  member->second.seated = true;  // the reservation stays until the table has seated him
  // Posted rather than dispatched because the mutex is held: a join run right here could call back
  // into the hub and lock it a second time.
  entry->second.table->Post([id = login.playerId, link](Table& t) { t.Join(id, link); });
}

void TableHubImpl::Forward(const std::shared_ptr<PlayerLink>& link, std::string_view event,
                           std::string_view plainJson) {
  std::shared_ptr<Table> table;
  std::string playerId;
  {
    std::lock_guard lock(mutex);
    auto bound = links.find(link.get());
    auto member = bound == links.end() ? members.end() : members.find(bound->second.playerId);
    auto entry = member == members.end() ? tables.end() : tables.find(member->second.tbid);
    if (entry == tables.end()) {
      SendRefusal(*link, event, "Not at a table");
      return;
    }
    // The shared pointer keeps the table alive once the lock is gone, even if the hub drops it
    // meanwhile.
    table = entry->second.table;
    playerId = member->first;
  }
  // Outside the lock: the move may run right here, and the table calls back into the hub.
  table->Dispatch([id = std::move(playerId), event = std::string(event),
                   json = std::string(plainJson)](Table& t) { t.OnPlayerEvent(id, event, json); });
}

TableHub::TableHub(Scheduler& scheduler, Ledger& ledger, GameSettings settings,
                   LedgerQueue* ledgerQueue)
    : impl_(std::make_unique<TableHubImpl>(scheduler, ledger, std::move(settings), ledgerQueue)) {}

TableHub::~TableHub() = default;

void TableHub::OnEvent(std::shared_ptr<PlayerLink> link, std::string_view event,
                       std::string_view plainJson) {
  if (!link) return;
  if (event == "play") {
    impl_->Play(link, plainJson);
    return;
  }
  if (std::find(std::begin(kTableEvents), std::end(kTableEvents), event) ==
      std::end(kTableEvents)) {
    SendRefusal(*link, event, "Unknown request");
    return;
  }
  impl_->Forward(link, event, plainJson);
}

void TableHub::OnDisconnect(PlayerLink& link) {
  std::lock_guard lock(impl_->mutex);
  auto bound = impl_->links.find(&link);
  if (bound == impl_->links.end()) return;
  // Copied because erasing the binding destroys the string.
  const std::string playerId = bound->second.playerId;
  impl_->links.erase(bound);
  auto member = impl_->members.find(playerId);
  if (member == impl_->members.end()) return;
  // The membership stays, so until the table reports him gone the player can claim the same seat
  // again with "play".
  if (member->second.link == &link) member->second.link = nullptr;
  auto entry = impl_->tables.find(member->second.tbid);
  if (entry == impl_->tables.end()) return;
  // The link may be gone when the task runs, so the pointer is fit only for comparing.
  const PlayerLink* gone = &link;
  entry->second.table->Post([playerId, gone](Table& t) { t.Disconnected(playerId, gone); });
}

TableSeat TableHub::FindTable(std::string_view playerId, std::string_view type,
                              std::int64_t bootAmount) {
  auto account = impl_->ledger.Find(playerId);
  if (!account) throw UnknownPlayer("unknown player");
  std::lock_guard lock(impl_->mutex);
  impl_->SweepReservations();
  // Someone who already has a place gets that one back, whatever type or boot he asks for, so a
  // second request does not reserve a second seat.
  if (auto seat = impl_->SeatOfLocked(playerId)) return *seat;
  if (!impl_->Offers(type, bootAmount)) throw TableRefused("This table is not available");
  if (account->chips < bootAmount) {
    throw TableRefused("You don't have enough chips to join this table");
  }
  auto& entry = type == "private"
                    ? impl_->MakeTable(type, bootAmount, impl_->FreshPrivateCode())
                    : impl_->PublicTableWithSeat(type, bootAmount);
  impl_->Reserve(entry, std::string(playerId));
  return entry.seat;
}

TableSeat TableHub::JoinPrivateTable(std::string_view playerId, std::string_view code) {
  auto account = impl_->ledger.Find(playerId);
  if (!account) throw UnknownPlayer("unknown player");
  std::lock_guard lock(impl_->mutex);
  impl_->SweepReservations();
  if (auto seat = impl_->SeatOfLocked(playerId)) return *seat;
  auto found = impl_->privateCodes.find(code);
  auto entry = found == impl_->privateCodes.end() ? impl_->tables.end()
                                                   : impl_->tables.find(found->second);
  if (entry == impl_->tables.end()) throw TableRefused("Table not found");
  // The sweep above has freed expired places, so they don't make the table look full.
  if (impl_->FreeSeats(entry->second) <= 0) throw TableRefused("Table is full");
  if (account->chips < entry->second.seat.bootAmount) {
    throw TableRefused("You don't have enough chips to join this table");
  }
  impl_->Reserve(entry->second, std::string(playerId));
  return entry->second.seat;
}

std::optional<TableSeat> TableHub::SeatOf(std::string_view playerId) const {
  std::lock_guard lock(impl_->mutex);
  auto member = impl_->members.find(playerId);
  // A mere reservation does not count as a seat here.
  if (member == impl_->members.end() || !member->second.seated) return std::nullopt;
  return impl_->SeatOfLocked(playerId);
}

// Needs no lock: the settings are const from construction on.
bool TableHub::IsBot(std::string_view playerId) const {
  const auto& bots = impl_->settings->botIds;
  return std::find(bots.begin(), bots.end(), playerId) != bots.end();
}

const std::vector<TableKind>& TableHub::TableKinds() const { return impl_->settings->kinds; }

std::int64_t TableHub::ChipsInPots() const {
  std::lock_guard lock(impl_->mutex);
  std::int64_t total = 0;
  for (const auto& [tbid, entry] : impl_->tables) total += entry.table->Pot();
  // A closed table stays in this list until another one closes, and adds only what its pot still
  // shows.
  for (const auto& table : impl_->closing) total += table->Pot();
  return total;
}

}  // namespace kp::server
