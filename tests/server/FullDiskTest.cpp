// The accounts on a real file system that fills up: a tiny tmpfs mounted for the test (skipped
// where mounting is not allowed). A move the full disk cannot take is reported as the ledger
// being unavailable and changes nothing; a table waits for it and plays on once there is room.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "server/TempFolder.h"
#include "server/game/ManualScheduler.h"
#include "server/game/Table.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rules/Random.h"

namespace kp::server {
namespace {

// Mounts a 1 MiB tmpfs over an existing folder and unmounts it when destroyed. Declare it after
// the TempFolder it covers: it is then destroyed first, and the folder is free of the mount when
// its own cleanup runs. Mounting needs privileges, so callers check Mounted before use.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::filesystem::path& at) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    // errno is turned into text at once, before another call can overwrite it.
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~TinyFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open; a plain
    // unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // Writes until the file system refuses a byte more.
  void Fill(const std::filesystem::path& file) {
    // Each 4096-byte block is flushed, because otherwise it could sit in the stream's buffer and
    // the refusal would show only later. The first failed write or flush ends the loop.
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_;
};

// Drives the ledger directly. Account a plays single-chip games until a write is refused, then
// account b shows that the same open ledger works again once space is freed.
TEST(FullDisk, AMoveTheFullDiskCannotTakeWaitsAndChangesNothing) {
  test::TempFolder folder;
  TinyFileSystem disk(folder.path());
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs mount here: " << disk.Why();
  std::string error;
  {
    SqliteLedger ledger(folder.path() / "accounts.sqlite");
    ledger.Login({"a", "a", "device", false, 1000, 0});
    ledger.Login({"b", "b", "device", false, 1000, 0});
    disk.Fill(folder.path() / "filler");
    bool refused = false;
    // The WAL may still have room for a few pages: write until the disk says no.
    for (int game = 0; game < 1000 && !refused; ++game) {
      const std::string pot = "tb1-" + std::to_string(game);
      try {
        // One chip goes into the pot and comes straight back, so the balance never runs out
        // however many games fit. The 2000-character texts use up the remaining space quickly.
        ledger.PayIntoPot(pot, {{"a", 1, 0, std::string(2000, 'r')}});
        ledger.SettlePot(pot, {{"a", 1}}, std::string(2000, 'w'));
      } catch (const LedgerUnavailable& e) {
        refused = true;
        error = e.what();
      }
    }
    ASSERT_TRUE(refused) << "the full disk never refused a write";
    // Either call may be the one refused. If paying in failed, a still has 1000; if settling
    // failed, a has 999 and the pot holds 1. The sum is 1000 in both cases.
    EXPECT_EQ(ledger.Find("a")->chips + ledger.ChipTotals().potChips, 1000);

    std::filesystem::remove(folder.path() / "filler");
    auto after = ledger.PayIntoPot("tb2-1", {{"b", 100, 0, "boot"}});
    EXPECT_EQ(after[0].chips, 900);
    ledger.RefundPot("tb2-1");
    EXPECT_EQ(ledger.Find("b")->chips, 1000);
  }
  // The exception has to carry the database's own reason, a full disk, so that an operator can
  // tell it from other failures.
  EXPECT_NE(error.find("full"), std::string::npos) << error;
}

// Stands in for a player's connection: pushes are dropped, and ActsFor accepts every player, so
// the table can be driven without sockets or sessions.
class SilentLink : public PlayerLink {
 public:
  void Send(std::string_view, std::string_view) override {}
  void Close() override {}
  bool ActsFor(std::string_view) const override { return true; }
};

// An owner that has no bots to lend and ignores what the table reports, which leaves the two
// joined players alone at the table.
class NoOwner : public TableOwner {
 public:
  std::optional<std::string> TakeBot() override { return std::nullopt; }
  void ReturnBot(const std::string&) override {}
  void PlayerSeated(const std::string&, const std::string&) override {}
  void PlayerLeft(const std::string&, const std::string&) override {}
  void SeatsChanged(const std::string&, int, int) override {}
  void SwitchTable(const std::string&, const std::string&, std::int64_t, const std::string&,
                   std::shared_ptr<PlayerLink>) override {}
};

// Runs a real table on a manual clock. Time moves only when the test advances it, so the pause and
// the retry need no real waiting.
TEST(FullDisk, ATableWhoseDiskFillsUpWaitsAndPlaysOnOnceThereIsRoom) {
  using namespace std::chrono_literals;
  test::TempFolder folder;
  TinyFileSystem disk(folder.path());
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs mount here: " << disk.Why();
  {
    SqliteLedger ledger(folder.path() / "accounts.sqlite");
    for (const char* id : {"p0", "p1"}) ledger.Login({id, id, "device", false, 10000, 0});
    ManualScheduler scheduler;
    NoOwner owner;
    GameSettings settings;
    settings.botIds.clear();
    auto table = std::make_shared<Table>(TableConfig{"tb1", "limit", 100, ""},
                                         scheduler.MakeStrand(), ledger,
                                         std::make_shared<const GameSettings>(settings),
                                         std::make_shared<OwnerHandle>(&owner),
                                         std::make_unique<SecureRandom>());
    for (const char* id : {"p0", "p1"}) table->Join(id, std::make_shared<SilentLink>());
    // Runs queued tasks until the first turn begins, with a bound of 100 so that a stuck table
    // fails instead of looping. Both players have then paid the boot of 100, hence a pot of 200.
    for (int i = 0; i < 100 && table->CurrentPhase() != Table::Phase::Turn; ++i)
      ASSERT_TRUE(scheduler.RunNext());
    ASSERT_EQ(table->Pot(), 200);

    disk.Fill(folder.path() / "filler");
    // Each chaal is a few pages of the WAL, which may still hold some: bet until one waits.
    for (int bets = 0; bets < 200 && !table->PausedForLedger(); ++bets) {
      // The bet is sent for whoever holds the turn, as both players take part by turns.
      const std::string id = table->SeatAt(table->TurnSeat())->Id();
      table->OnPlayerEvent(id, "play_chaal", "{\"multiplier\":\"1\"}");
      scheduler.AdvanceBy(5s);
    }
    ASSERT_TRUE(table->PausedForLedger()) << "the full disk never refused a bet";
    const auto potWhilePaused = table->Pot();
    // Thirty seconds pass with the disk still full. The table must neither drop the waiting bet
    // nor let the pot change.
    scheduler.AdvanceBy(30s);
    EXPECT_TRUE(table->PausedForLedger());
    EXPECT_EQ(table->Pot(), potWhilePaused);

    std::filesystem::remove(folder.path() / "filler");
    // Advancing by the setting for the longest retry wait is enough for the table to try again
    // after room was made.
    scheduler.AdvanceBy(settings.ledgerRetryMost);
    EXPECT_FALSE(table->PausedForLedger());
    EXPECT_GT(table->Pot(), potWhilePaused) << "the bet that waited is in the pot";
    auto totals = ledger.ChipTotals();
    EXPECT_EQ(totals.potChips, table->Pot());
    // Two players began with 10000 each, so accounts and pot together stay at 20000. Closing the
    // table in mid-game must then bring the pot's chips back to the accounts.
    EXPECT_EQ(totals.accountChips + totals.potChips, 20000);
    table->Close();
    EXPECT_EQ(ledger.ChipTotals().accountChips, 20000);
  }
}

}  // namespace
}  // namespace kp::server
