// The pushes of a Table: which fields each entry carries, and who may see which cards.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "server/game/Table.h"

namespace kp::server {

namespace {

// Always writes two decimals, so 7.5 becomes "7.50" and 0.0 becomes "0.00".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// Goes through a double count of seconds so the fraction survives: 12500 ms gives 12.5 and then
// "12.50", where a cast to whole seconds would give 12.
std::string Seconds(std::chrono::milliseconds duration) {
  return Seconds(std::chrono::duration<double>(duration).count());
}

// Whole strings, not literals: GCC 12 at -O3 warns falsely (-Wrestrict) on assigning short
// literals to std::string.
std::string Flag(bool value) { return value ? "true" : "false"; }
std::string Mark(bool value) { return value ? "1" : "0"; }

}  // namespace

// Fills in what everyone at the table may know about a seat. ResumeAfterPause hands the result to
// PushSame, which sends it to every linked player, so nothing private to one player may be added
// here; cards are put in separately by WithCards.
Table::Entry Table::SeatEntry(const SeatedPlayer& player) const {
  const bool turnRuns = phase_ == Phase::Turn || phase_ == Phase::SideShow;
  Entry e;
  e.playerId = player.Id();
  e.chips = std::to_string(player.account.chips);
  e.sittingTable = "true";
  e.isActive = Flag(player.inGame);
  e.position = std::to_string(player.seat);
  // The turn mark stays on its seat while a side show is being settled, since turn_ counts in both
  // phases.
  e.turn = Mark(turnRuns && turn_ == player.seat);
  e.dealer = Mark(player.dealt && dealer_ == player.seat);
  // "false" has two meanings here: the player has looked at his cards, or he was dealt none.
  e.isBlind = Flag(player.dealt && !player.seen);
  e.amount = std::to_string(StakeFor(player));
  e.maxTimer = Seconds(settings_.turnTime);
  e.blind = std::to_string(player.blindBets);
  e.forcesideshow = std::to_string(player.account.forceSideShows);
  e.variation = Mark(phase_ == Phase::ChoosingVariation && chooser_ == player.seat);
  e.facebook = player.account.facebook;
  e.name = player.account.name;
  e.tempname = player.account.tempname;
  e.preAmount = std::to_string(player.lastBet);
  e.force = Mark(player.forced);
  e.maxBlind = std::to_string(limits_.maxBlind);
  e.profile = player.account.profile;
  e.forceDeduct = std::to_string(settings_.forceDeduct);
  return e;
}

// Makes no check of who will see the result: the caller must first decide that the viewer may see
// these cards. Until a variation is chosen the jokers are worked out as for Classic. jokers runs
// parallel to player.cards, and var is set only on a joker, staying untouched on the other cards.
Table::Entry Table::WithCards(Entry entry, const SeatedPlayer& player) const {
  const Variation variation = variation_.value_or(Variation::Classic);
  const auto jokers = Jokers(player.cards, variation);
  entry.cards.clear();
  for (std::size_t k = 0; k < player.cards.size(); ++k) {
    CardsArray card;
    card.rank = std::string(RankWord(player.cards[k].rank));
    card.type = std::string(SuitWord(player.cards[k].suit));
    if (jokers[k]) card.var = Mark(true);
    entry.cards.push_back(std::move(card));
  }
  return entry;
}

Table::Entry Table::ShortEntry(const SeatedPlayer& player) const {
  Entry e;
  e.playerId = player.Id();
  e.position = std::to_string(player.seat);
  return e;
}

Table::Entry Table::TableInfoEntry() const {
  Entry e;
  e.type = config_.type;
  e.bootedAmountChips = std::to_string(config_.boot);
  // A limit of zero or less counts as no limit, and its field is left unset rather than sent as
  // "0".
  if (limits_.chaalLimit > 0) e.chaalAmountLimit = std::to_string(limits_.chaalLimit);
  if (limits_.potLimit > 0) e.tableAmountLimit = std::to_string(limits_.potLimit);
  e.private_table_code = config_.privateCode;
  e.totalAmount = std::to_string(pot_);
  if (variation_) e.var_type = std::string(VariationName(*variation_));
  return e;
}

// The whole table as the viewer may see it: his own cards once he has looked, nobody else's.
std::vector<Table::Entry> Table::AllSeatEntries(const SeatedPlayer& viewer, bool forJoin) const {
  std::vector<Entry> entries;
  for (const auto& seat : seats_) {
    if (!seat) continue;
    Entry e = SeatEntry(*seat);
    // Looking is not enough: once the viewer is out of the game his own entry comes without cards
    // too.
    if (seat->seat == viewer.seat && seat->inGame && seat->seen) e = WithCards(std::move(e), *seat);
    if (forJoin) {
      const bool turn = e.turn == "1";
      // During a side show the seat still has turn "1", but the phase test makes its timer "0.00";
      // the time running then is reported in sstimer.
      e.timer = Seconds(turn && phase_ == Phase::Turn ? Elapsed(turnStarted_) : 0.0);
      const bool asker = phase_ == Phase::SideShow && seat->seat == sideShowAsker_;
      const bool asked = phase_ == Phase::SideShow && seat->seat == sideShowAsked_;
      // "1" marks the player who asked for the side show, "2" the one who was asked, "0" everybody
      // else.
      e.sideShow = asker ? Mark(true) : (asked ? std::string("2") : Mark(false));
      e.sstimer = Seconds(asker || asked ? Elapsed(sideShowStarted_) : 0.0);
      e.ssmaxTimer = Seconds(settings_.sideShowTime);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// The players still in the game, in seat order, so that the entry before a player's is the
// player before him in turn. Here alone positions count from 1: the client finds its own entry
// by its seat plus one, and from it the player a side show would be asked of.
std::vector<Table::Entry> Table::ActiveEntries() const {
  std::vector<Entry> entries;
  for (const auto& seat : seats_) {
    if (!seat || !seat->inGame) continue;
    Entry e = ShortEntry(*seat);
    // Overwrites the position from ShortEntry, which is the bare seat number. Gaps stay: seats 0,
    // 2 and 4 give "1", "3" and "5", not a running count.
    e.position = std::to_string(seat->seat + 1);
    e.isBlind = Flag(!seat->seen);
    e.isActive = "true";
    entries.push_back(std::move(e));
  }
  return entries;
}

// Viewers who may see the same (most of them, most of the time) share one push.
void Table::Push(std::string_view message, const EntriesFor& entries,
                 std::string_view popupTitle, std::string_view popupBody) {
  // Holds one push for each distinct JSON text built so far. The record is built and written anew
  // for each linked viewer, then compared as text, so viewers share a push only when their records
  // match exactly.
  std::vector<std::shared_ptr<const SharedPush>> made;
  for (const auto& seat : seats_) {
    if (!seat || !seat->link) continue;
    TableResponseData data;
    data.status = "success";
    data.responseMessage = std::string(message);
    data.popupMessageTitle = std::string(popupTitle);
    data.popupMessageBody = std::string(popupBody);
    data.response = entries(*seat);
    std::string json = WriteRecord(data);
    auto same = std::find_if(made.begin(), made.end(),
                             [&json](const auto& push) { return push->PlainJson() == json; });
    // insert may move the vector's storage, so same must take the iterator it returns before being
    // used below.
    if (same == made.end())
      same = made.insert(made.end(),
                         std::make_shared<const SharedPush>("tableResponse", std::move(json)));
    Outgoing(seat->link).SendShared(*same);
  }
  Pace(message);
}

// The record is written once for the whole table, so the entries must hold nothing that only some
// of the players may see; use Push when they differ by viewer.
void Table::PushSame(std::string_view message, std::vector<Entry> entries) {
  TableResponseData data;
  data.status = "success";
  data.responseMessage = std::string(message);
  data.response = std::move(entries);
  const auto push = std::make_shared<const SharedPush>("tableResponse", WriteRecord(data));
  for (const auto& seat : seats_) {
    if (seat && seat->link) Outgoing(seat->link).SendShared(push);
  }
  Pace(message);
}

// Reaches one player only and, unlike Push and PushSame, does not call Pace. A player without a
// link is passed over.
void Table::PushTo(const SeatedPlayer& viewer, std::string_view message,
                   std::vector<Entry> entries, std::string_view popupTitle,
                   std::string_view popupBody) {
  if (!viewer.link) return;
  TableResponseData data;
  data.status = "success";
  data.responseMessage = std::string(message);
  data.popupMessageTitle = std::string(popupTitle);
  data.popupMessageBody = std::string(popupBody);
  data.response = std::move(entries);
  Outgoing(viewer.link).Send("tableResponse", WriteRecord(data));
}

// Inside a task (taskDepth_ above zero) the first message to a link puts it on hold and notes it
// in held_; later ones find it there, so each Hold is matched by one Release in ReleaseHeld.
// Outside a task the link is used as it is.
PlayerLink& Table::Outgoing(const std::shared_ptr<PlayerLink>& link) {
  if (taskDepth_ > 0 && std::find(held_.begin(), held_.end(), link) == held_.end()) {
    link->Hold();
    held_.push_back(link);
  }
  return *link;
}

// The list is taken out of the member before the first Release, so the loop walks a list of its
// own and held_ is already empty. The shared pointers in it keep each link alive until it has been
// released, even if its seat has let go of it.
void Table::ReleaseHeld() {
  auto held = std::move(held_);
  held_.clear();
  for (auto& link : held) link->Release();
}

// The event name goes back in responseMessage, so the client can tell which move was refused, and
// the reason goes in the popup body. Only this player hears of it.
void Table::Refuse(const SeatedPlayer& viewer, std::string_view event, std::string_view reason) {
  if (!viewer.link) return;
  TableResponseData data;
  data.status = "error";
  data.responseMessage = std::string(event);
  data.popupMessageBody = std::string(reason);
  Outgoing(viewer.link).Send("tableResponse", WriteRecord(data));
}

}  // namespace kp::server
