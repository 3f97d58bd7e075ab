/*
 * Exercises the SQLite ledger of players' chips directly, without a server. Most tests use a
 * database in memory; those about restarts, the journal or a broken first start use a file in a
 * temporary folder. Accounts are made by logging in, then chips move by debits, credits, claims,
 * purchases, spins and pots. The recurring check compares the sum of the balances with the sum of
 * the recorded moves, so a balance changed without its move is noticed. The pot tests follow bets
 * from the accounts into escrow and back.
 */
#include "server/ledger/SqliteLedger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "server/TempFolder.h"

namespace kp::server {
namespace {

// The id also serves as the name, and the device is made from it, so guests with different ids
// share nothing. The chips and force side shows are what a new account starts with; a later login
// does not give them again.
LoginRequest Guest(std::string id, std::int64_t chips = 1000, std::int64_t force = 3) {
  return {id, id, "device-" + id, false, chips, force};
}

// The chips of a sign-up count as a move too. Three guests with 100 each give 300 on both sides
// before anything is played.
void ExpectConserved(SqliteLedger& ledger) {
  auto totals = ledger.ChipTotals();
  EXPECT_EQ(totals.accountChips, totals.movedChips);
}

TEST(SqliteLedger, RefusedMovesChangeNothing) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a"));
  struct Case {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"debit beyond the balance", [&] { ledger.Debit("a", 1001, "chaal"); }},
      {"negative debit", [&] { ledger.Debit("a", -5, "chaal"); }},
      {"negative credit", [&] { ledger.Credit("a", -5, "win"); }},
      {"unknown player", [&] { ledger.Credit("nobody", 5, "win"); }},
      {"force side shows beyond the balance", [&] { ledger.DebitForceSideShows("a", 4); }},
      {"overflow", [&] { ledger.Credit("a", INT64_MAX, "win"); }},
  };
  // The balances are read again after each case, so a move that throws after a partial write is
  // caught under its own name. The amounts lie just past the limits: 1001 of 1000 chips, 4 of 3
  // force side shows, and a credit that added to 1000 no longer fits 64 bits.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_ANY_THROW(c.move());
    auto a = ledger.Find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->chips, 1000);
    EXPECT_EQ(a->forceSideShows, 3);
  }
  EXPECT_THROW(ledger.Debit("a", 1001, "chaal"), InsufficientChips);
  // Nobody logged in as b, so the missing account is reported rather than a balance that is too
  // small.
  EXPECT_THROW(ledger.Debit("b", 1, "chaal"), UnknownPlayer);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, MovesReturnTheBalanceAfterTheMove) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a"));
  // A debit may take the last chip: 1000 - 1000 = 0 is allowed. The force side shows go 3 - 2 = 1,
  // then 1 + 5 = 6, and a debit of 0 is accepted and just returns the balance.
  EXPECT_EQ(ledger.Debit("a", 1000, "boot"), 0);
  EXPECT_EQ(ledger.Credit("a", 250, "win"), 250);
  EXPECT_EQ(ledger.DebitForceSideShows("a", 2), 1);
  EXPECT_EQ(ledger.CreditForceSideShows("a", 5), 6);
  EXPECT_EQ(ledger.DebitForceSideShows("a", 0), 6);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, LoginCreatesTheAccountOnceAndTracksDevices) {
  SqliteLedger ledger(":memory:");
  auto first = ledger.Login(Guest("a"));
  ledger.Debit("a", 400, "boot");
  // Offers the starting 1000 chips again from a second device. The account keeps its 600 and its
  // uid; only the current device and the device count change.
  auto again = ledger.Login({"a", "a", "phone-2", false, 1000, 3});
  EXPECT_EQ(again.uid, first.uid);
  EXPECT_EQ(again.account.chips, 600);
  EXPECT_EQ(again.deviceId, "phone-2");
  EXPECT_EQ(ledger.DeviceCount("a"), 2);
  EXPECT_NE(ledger.Login(Guest("b")).uid, first.uid);
}

// The server's bots log in together at each start: the second start credits nobody again.
TEST(SqliteLedger, LoginAllSignsUpEachOnceWearingItsPicture) {
  SqliteLedger ledger(":memory:");
  const std::vector<SqliteLedger::PicturedLogin> bots = {{Guest("a"), "3"}, {Guest("b"), "1"}};
  ledger.LoginAll(bots);
  // Without this debit a second sign-up that reset the balance to 1000 would go unnoticed.
  ledger.Debit("a", 400, "boot");
  ledger.LoginAll(bots);
  auto a = ledger.FindProfile("a");
  auto b = ledger.FindProfile("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->account.chips, 600);
  EXPECT_EQ(b->account.chips, 1000);
  EXPECT_EQ(a->account.profile, "3");
  EXPECT_EQ(b->account.profile, "1");
  EXPECT_NE(a->uid, b->uid);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, ConcurrentMovesKeepEveryChip) {
  SqliteLedger ledger(":memory:");
  for (auto id : {"a", "b", "c"}) ledger.Login(Guest(id, 100));
  std::vector<std::thread> threads;
  // Each thread gets its own copy of t, because the loop goes on changing the variable while the
  // threads run.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const char* ids[] = {"a", "b", "c"};
      for (int i = 0; i < 200; ++i) {
        // Every pass moves 7 chips from one player to the next in the ring a, b, c. The thread
        // number shifts the starting point, so the threads work on different pairs at the same
        // moment.
        std::string from = ids[(i + t) % 3], to = ids[(i + t + 1) % 3];
        try {
          // Two separate moves, with the debit first: if it throws, the credit is skipped and no
          // chips are made. Running short is expected, as 100 chips cover only 14 debits of 7.
          ledger.Debit(from, 7, "chaal");
          ledger.Credit(to, 7, "win");
        } catch (const InsufficientChips&) {
        }
      }
    });
  // Between a debit and its credit 7 chips are in no account, so the totals mean something only
  // after all threads have finished.
  for (auto& th : threads) th.join();
  auto totals = ledger.ChipTotals();
  EXPECT_EQ(totals.accountChips, 300);
  EXPECT_EQ(totals.movedChips, 300);
}

TEST(SqliteLedger, ClaimsRespectTheIntervalPerKind) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a", 0, 0));
  EXPECT_TRUE(ledger.ClaimReward("a", "bonus", 100, 14400, 5000, 2).granted);
  // The claim at 100 with an interval of 14400 frees the next one at 14500. At 3700 that leaves
  // 10800 s.
  auto refused = ledger.ClaimReward("a", "bonus", 100 + 3600, 14400, 5000, 2);
  EXPECT_FALSE(refused.granted);
  EXPECT_DOUBLE_EQ(refused.secondsLeft, 10800);
  // Another kind keeps its own time, so the wait for the bonus does not hold it up.
  EXPECT_TRUE(ledger.ClaimReward("a", "video", 100 + 3600, 60, 100, 0).granted);
  // Exactly at 14500 the claim is granted again, which also shows that the refused one did not
  // move the time. The chips add up to 5000 + 100 + 5000 = 10100, and the force side shows to 2 +
  // 0 + 2 = 4.
  EXPECT_TRUE(ledger.ClaimReward("a", "bonus", 100 + 14400, 14400, 5000, 2).granted);
  auto a = ledger.Find("a");
  EXPECT_EQ(a->chips, 10100);
  EXPECT_EQ(a->forceSideShows, 4);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, PurchaseCreditsOncePerOrder) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a", 0, 0));
  PurchaseCredit credit{"order-1", "a", "com.orvanta.kesmarilo.pack1", 5000, 1, 5000};
  auto first = ledger.CreditPurchase(credit);
  EXPECT_TRUE(first.credited);
  EXPECT_TRUE(first.newVip);
  EXPECT_EQ(first.chips, 5000);
  // A repeated order is not an error: nothing is credited, and the answer carries the present
  // balance.
  auto replay = ledger.CreditPurchase(credit);
  EXPECT_FALSE(replay.credited);
  EXPECT_FALSE(replay.newVip);
  EXPECT_EQ(replay.chips, 5000);
  // Orders are told apart by their id alone, so the same package under a new id is credited again:
  // 5000 + 5000 = 10000.
  credit.orderId = "order-2";
  EXPECT_FALSE(ledger.CreditPurchase(credit).newVip);  // a VIP already
  EXPECT_EQ(ledger.Find("a")->chips, 10000);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, SpinThatCannotBeCoveredChangesNothing) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a", 100));
  // The stake must be covered by the balance before the win counts. The win of 500 would more than
  // pay for 101, yet the spin is refused. A stake of 100 is just covered: 100 - 100 + 300 = 300.
  EXPECT_THROW(ledger.SettleSpin("a", 101, 500), InsufficientChips);
  EXPECT_EQ(ledger.SettleSpin("a", 100, 300), 300);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, RestartKeepsEveryAccount) {
  test::TempFolder folder;
  auto file = folder.path() / "accounts.sqlite";
  {
    SqliteLedger ledger(file);
    ledger.Login(Guest("a"));
    ledger.Login(Guest("b"));
    ledger.Debit("a", 300, "boot");
    ledger.Credit("b", 300, "win");
    ledger.SetDisplay("b", std::string("Raja"), std::string("4"));
    ledger.SetVipDetails("b", "555", "b@example.com");
  }
  // The block above has closed the first ledger, so these values can only come from the file.
  SqliteLedger reopened(file);
  auto a = reopened.FindProfile("a");
  auto b = reopened.FindProfile("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->account.chips, 700);
  EXPECT_EQ(b->account.chips, 1300);
  EXPECT_EQ(b->account.tempname, "Raja");
  EXPECT_EQ(b->account.profile, "4");
  EXPECT_TRUE(b->vipDetail);
  ExpectConserved(reopened);
}

// A first start cut short while it made the file leaves only its part-made copy behind: the
// next start makes the file afresh, in WAL mode, and the copy goes.
TEST(SqliteLedger, AFileMadeHalfWayIsMadeAgainInWalMode) {
  test::TempFolder folder;
  auto file = folder.path() / "accounts.sqlite";
  auto part = file;
  part += ".new";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the ledger looks. The ledger on the next line is a temporary too and has closed the
  // file before it is inspected.
  std::ofstream(part) << "SQLite format 3 cut short";
  SqliteLedger(file).Login(Guest("a"));
  EXPECT_FALSE(std::filesystem::exists(part));
  sqlite3* db = nullptr;
  // Asks through a connection of its own, which sets no mode. WAL mode is stored in the database
  // file, so the answer describes the file and not a setting of the ledger's connection.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  // The statement has to go first, since sqlite3_close refuses to close a connection that still
  // has one.
  sqlite3_finalize(mode);
  sqlite3_close(db);
  EXPECT_EQ(SqliteLedger(file).Find("a")->chips, 1000);
}

// A steady stream of commits, none more than a moment apart, as busy tables make: the journal
// is checkpointed and started over, so that commits land inside the file it already has instead
// of growing it with every one.
TEST(SqliteLedger, TheJournalIsStartedOverUnderSteadyCommits) {
  test::TempFolder folder;
  auto file = folder.path() / "accounts.sqlite";
  auto journal = file;
  // SQLite keeps the write-ahead log beside the database under the same name with -wal added.
  journal += "-wal";
  SqliteLedger ledger(file, {std::chrono::milliseconds(1), 64});
  ledger.Login(Guest("a", 0));
  std::uintmax_t longest = 0;
  bool startedOver = false;
  int commits = 0;
  for (int batch = 0; batch < 100 && !startedOver; ++batch) {
    for (int i = 0; i < 200; ++i, ++commits) ledger.Credit("a", 1, "win");
    const auto size = std::filesystem::file_size(journal);
    // A log that is started over is written again from its beginning and keeps its length, so a
    // batch that does not lengthen the file is the sign to look for. The first batch only sets the
    // length to compare with.
    startedOver = batch > 0 && size <= longest;
    longest = std::max(longest, size);
  }
  EXPECT_TRUE(startedOver) << "the journal grew with every batch, to " << longest << " bytes";
  // The account began with 0 chips and each commit added 1, so the balance equals the number of
  // commits and none was lost when the log started over.
  EXPECT_EQ(ledger.Find("a")->chips, commits);
  ExpectConserved(ledger);
}

TEST(SqliteLedger, HostileTextIsStoredAsText) {
  SqliteLedger ledger(":memory:");
  // Pasted into an SQL statement, this id would end the string and drop the table. Logging in and
  // finding another player afterwards shows that the table is still there.
  std::string id = "x'); DROP TABLE accounts; --";
  ledger.Login(Guest(id));
  ledger.Login(Guest("y"));
  EXPECT_TRUE(ledger.Find(id));
  EXPECT_TRUE(ledger.Find("y"));
}

}  // namespace
}  // namespace kp::server

namespace kp::server {
namespace {

struct Chips {
  std::int64_t a, b;
};

// Both players must have logged in, as neither lookup is checked.
Chips Balances(SqliteLedger& ledger) { return {ledger.Find("a")->chips, ledger.Find("b")->chips}; }

TEST(SqliteLedgerPots, BetsWaitInTheEscrowUntilTheGameSettlesIt) {
  SqliteLedger ledger(":memory:");
  ledger.Login(Guest("a"));
  ledger.Login(Guest("b"));
  // The results come in the order of the payments. a has 1000 - 100 = 900 chips left, and b has 3
  // - 2 = 1 force side show.
  auto after = ledger.PayIntoPot("tb1-1", {{"a", 100, 0, "boot"}, {"b", 100, 2, "boot"}});
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].chips, 900);
  EXPECT_EQ(after[1].forceSideShows, 1);
  ledger.PayIntoPot("tb1-1", {{"a", 200, 0, "chaal"}});
  // Both boots and the later bet: 100 + 100 + 200 = 400.
  EXPECT_EQ(ledger.ChipTotals().potChips, 400);

  struct Refused {
    const char* what;
    std::function<void()> move;
  } refused[] = {
      {"payouts short of the pot", [&] { ledger.SettlePot("tb1-1", {{"b", 399}}, "win"); }},
      {"payouts beyond the pot", [&] { ledger.SettlePot("tb1-1", {{"b", 401}}, "win"); }},
      {"another game's pot", [&] { ledger.SettlePot("tb1-2", {{"b", 400}}, "win"); }},
      {"one payment short refuses the batch",
       [&] { ledger.PayIntoPot("tb1-1", {{"a", 100, 0, "chaal"}, {"b", 5000, 0, "chaal"}}); }},
      {"an unknown player refuses the batch",
       [&] { ledger.PayIntoPot("tb1-1", {{"a", 100, 0, "chaal"}, {"nobody", 1, 0, "chaal"}}); }},
  };
  // In the two batch cases a's payment of 100 is good and comes first, so it has to be undone when
  // the second payment fails. After every case a still has 700, b has 900 and the pot holds 400.
  for (auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_ANY_THROW(r.move());
    EXPECT_EQ(ledger.ChipTotals().potChips, 400);
    EXPECT_EQ(Balances(ledger).a, 700);
    EXPECT_EQ(Balances(ledger).b, 900);
  }

  // Payouts must add up to the pot exactly, here 300 + 100 = 400, and may be split among players.
  // The balances come back in the order of the payouts: b has 900 + 300, a has 700 + 100.
  auto paid = ledger.SettlePot("tb1-1", {{"b", 300}, {"a", 100}}, "win");
  EXPECT_EQ(paid, (std::vector<std::int64_t>{1200, 800}));
  EXPECT_EQ(ledger.ChipTotals().potChips, 0);
  EXPECT_TRUE(ledger.RefundPot("tb1-1").empty()) << "a settled pot holds nothing more";
  ExpectConserved(ledger);
}

TEST(SqliteLedgerPots, AServerThatDiedMidGameRefundsEveryUnfinishedPotOnceAtTheNextStart) {
  test::TempFolder folder;
  auto file = folder.path() / "accounts.sqlite";
  {
    SqliteLedger ledger(file);
    ledger.Login(Guest("a"));
    ledger.Login(Guest("b"));
    ledger.PayIntoPot("tb1-1", {{"a", 100, 0, "boot"}, {"b", 100, 0, "boot"}});
    ledger.PayIntoPot("tb1-1", {{"b", 300, 0, "chaal"}});
    ledger.PayIntoPot("tb2-1", {{"a", 50, 0, "boot"}});
    ledger.PayIntoPot("tb3-1", {{"a", 10, 0, "boot"}});
    ledger.SettlePot("tb3-1", {{"a", 10}}, "win");
  }  // nothing settles the first two: as after a SIGKILL
  SqliteLedger ledger(file);
  auto refunds = ledger.RefundOpenPots();
  // One refund for each player in each open pot: a and b in tb1-1, and a in tb2-1. The settled
  // tb3-1 gives none.
  ASSERT_EQ(refunds.size(), 3u);
  std::int64_t total = 0;
  for (auto& r : refunds) total += r.chips;
  // a gets 100 and 50 back, and b gets its boot and its bet as one refund of 100 + 300 = 400,
  // together 550.
  EXPECT_EQ(total, 550);
  EXPECT_EQ(refunds[0].potId, "tb1-1");
  EXPECT_EQ(refunds[1].playerId, "b");
  EXPECT_EQ(refunds[1].chips, 400);
  EXPECT_EQ(Balances(ledger).a, 1000);
  EXPECT_EQ(Balances(ledger).b, 1000);
  EXPECT_TRUE(ledger.RefundOpenPots().empty()) << "refunded once";
  EXPECT_EQ(ledger.ChipTotals().potChips, 0);
  ExpectConserved(ledger);
}

}  // namespace
}  // namespace kp::server
