// The accounts on a real file system that fills up: a tiny tmpfs mounted for the test (skipped
// where mounting is not allowed). A move the full disk cannot take is reported as the ledger
// being unavailable, changes nothing, and goes through once there is room again.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "server/TempFolder.h"
#include "server/ledger/SqliteLedger.h"

namespace kp::server {
namespace {

class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::filesystem::path& at) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // Writes until the file system refuses a byte more.
  void Fill(const std::filesystem::path& file) {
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
        ledger.PayIntoPot(pot, {{"a", 1, 0, std::string(2000, 'r')}});
        ledger.SettlePot(pot, {{"a", 1}}, std::string(2000, 'w'));
      } catch (const LedgerUnavailable& e) {
        refused = true;
        error = e.what();
      }
    }
    ASSERT_TRUE(refused) << "the full disk never refused a write";
    EXPECT_EQ(ledger.Find("a")->chips + ledger.ChipTotals().potChips, 1000);

    std::filesystem::remove(folder.path() / "filler");
    auto after = ledger.PayIntoPot("tb2-1", {{"b", 100, 0, "boot"}});
    EXPECT_EQ(after[0].chips, 900);
    ledger.RefundPot("tb2-1");
    EXPECT_EQ(ledger.Find("b")->chips, 1000);
  }
  EXPECT_NE(error.find("full"), std::string::npos) << error;
}

}  // namespace
}  // namespace kp::server
