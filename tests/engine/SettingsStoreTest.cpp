/*
 * Runs the settings store against real files in a temporary folder and looks at what is there
 * after a reopen, a damaged file, a killed writer or a half-made first start. Most tests close one
 * store and open another on the same path, so that the answers come from the disk and not from
 * memory. The listener tests stay with one open store and check who is called for which change.
 * The last test swaps environment variables to see which folder is chosen.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/SettingsStore.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, removed before and after it. The name holds the process id and
// the test's name, so tests running in parallel processes do not share one.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kp-store-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The folder "nested" is not made here: a store must create the missing folders itself.
    path = dir / "nested" / "settings.db";
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  fs::path path;
};

TEST_F(SettingsStoreTest, ValuesSurviveAReopenAndKeepTheirKind) {
  {
    // Closed at the end of its block, so the second store below can know these values only from
    // the file.
    SettingsStore store(path);
    EXPECT_FALSE(store.HasKey("Language"));
    EXPECT_EQ(store.GetInt("Language", 7), 7);
    EXPECT_EQ(store.GetString("LoginType", "none"), "none");
    store.SetInt("Language", 1);
    store.SetFloat("volume", 0.35f);
    // Quotes, a semicolon and a statement inside the text have to be kept as plain data; pasted
    // into a command, they would break it.
    store.SetString("PlayerName", "Ravi \xC3\xBC 'quoted'; DROP TABLE settings;--");
    store.SetString("hindi", "Agla gem jLdI xuä hoga -");
    store.SetString("empty", "");
    store.SetInt("Language", 0);  // overwrite
  }
  SettingsStore store(path);
  EXPECT_EQ(store.GetInt("Language", 5), 0);
  // Compared exactly on purpose: a float has to come back bit for bit, not rounded through a short
  // decimal text.
  EXPECT_EQ(store.GetFloat("volume"), 0.35f);
  EXPECT_EQ(store.GetString("PlayerName"), "Ravi \xC3\xBC 'quoted'; DROP TABLE settings;--");
  EXPECT_EQ(store.GetString("hindi"), "Agla gem jLdI xuä hoga -");
  EXPECT_TRUE(store.HasKey("empty"));
  // A stored empty text is a value. The default is for keys that are absent, so it must not appear
  // here.
  EXPECT_EQ(store.GetString("empty", "default"), "");
  // A key of another kind reads as absent.
  EXPECT_EQ(store.GetFloat("Language", -1.f), -1.f);
  EXPECT_EQ(store.GetInt("PlayerName", -1), -1);
  EXPECT_EQ(store.GetString("volume", "x"), "x");
}

TEST_F(SettingsStoreTest, ADamagedFileIsReportedAndLeftAsItWas) {
  enum Damage { kForeignFile, kScribbledPages };
  for (Damage damage : {kForeignFile, kScribbledPages}) {
    fs::remove_all(dir);
    fs::create_directories(path.parent_path());
    if (damage == kForeignFile) {
      std::ofstream out(path, std::ios::binary);
      out << "not a settings store at all " << std::string(8192, '\x5A');
    } else {
      {
        // 400 values of 200 characters are 80,000 bytes, enough to fill many pages of 4096. The
        // store is closed before its file is written over.
        SettingsStore store(path);
        for (int i = 0; i < 400; ++i)
          store.SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
      }
      // Past the header: the file still opens as a database, its pages do not add up.
      std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
      // The write begins at byte 8292 and ends at 11292, so it stays within the third page, which
      // runs from 8192 to 12288.
      io.seekp(2 * 4096 + 100);  // inside a leaf page of the table
      const std::string scribble(3000, '\x7F');
      io.write(scribble.data(), static_cast<std::streamsize>(scribble.size()));
    }
    const auto size = fs::file_size(path);
    // Opening may already fail, or only reading the page that was hit. Every key is therefore read
    // inside the same try, and either way counts as noticed.
    try {
      SettingsStore store(path);
      for (int i = 0; i < 400; ++i) store.GetString("key" + std::to_string(i));
      ADD_FAILURE() << "damage " << damage << " went unnoticed";
    } catch (const SettingsStoreError& e) {
      // The message must name the file, so that whoever reads it knows which one to look after.
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::file_size(path), size) << "never replaced by an empty store";
  }

  // A folder that cannot be made.
  const fs::path blocked = dir / "file-not-folder";
  // A plain file stands where the store needs a folder, so the folder cannot be created.
  std::ofstream(blocked) << "x";
  EXPECT_THROW(SettingsStore(blocked / "settings.db"), SettingsStoreError);
}

TEST_F(SettingsStoreTest, AWriterKilledMidWriteLosesNothingItHadStored) {
  // A temporary store, closed at the end of the line. It has to be closed before the fork, because
  // an open SQLite connection must not be carried into a child process.
  SettingsStore(path).SetString("before", "kept");
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child never returns into the test framework: it writes until it is killed.
    close(pipeFds[0]);
    try {
      SettingsStore store(path);
      for (std::int32_t i = 0;; ++i) {
        // The keys go round after 500 writes: write 500 lands on key0 again and replaces the value
        // 0.
        store.SetInt("key" + std::to_string(i % 500), i);
        store.SetString("text", std::string(static_cast<std::size_t>(i % 4000), 'x'));
        // Reported only once both writes have returned, so every report is a stored value.
        if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(1);
      }
    } catch (...) {
      // Leaves at once, without the exit handlers and destructors that the child inherited from
      // the test program.
      _exit(2);
    }
  }
  // With the parent's own writing end closed, a read returns 0 when the child has died, and the
  // loop below can stop early.
  close(pipeFds[1]);
  std::int32_t confirmed = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (confirmed < 300 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    // Waits a second at most, so a silent child cannot keep the loop from looking at its deadline.
    if (poll(&p, 1, 1000) <= 0) continue;
    std::int32_t i;
    if (read(pipeFds[0], &i, sizeof i) != sizeof i) break;
    confirmed = i;
  }
  // This signal cannot be caught, so the child gets no chance to finish or close anything. It is
  // still writing, as nothing told it to stop at 300.
  kill(child, SIGKILL);
  int status = 0;
  // The store is opened only after the child is gone, so no lock of a living writer is in the way.
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  ASSERT_GE(confirmed, 300) << "the writer did not get going";

  SettingsStore store(path);
  EXPECT_EQ(store.GetString("before"), "kept");
  // Looks back over 500 writes at most, so no key is checked twice. With 300 confirmed it goes
  // from 0 to 300. The child may have run ahead of its last report, and key0 may already hold 500,
  // so the value must be at least i.
  for (std::int32_t i = std::max(0, confirmed - 499); i <= confirmed; ++i) {
    // The newest confirmed write of each key is there (or a later one that made it too).
    EXPECT_GE(store.GetInt("key" + std::to_string(i % 500), -1), i) << i;
  }
}

// A first start cut short while it made the store leaves only its part-made file behind: the
// next start makes the store afresh instead of refusing it as damaged.
TEST_F(SettingsStoreTest, AStoreMadeHalfWayIsMadeAgain) {
  fs::create_directories(path.parent_path());
  fs::path part = path;
  // Appends to the file name, which gives "settings.db.new" next to the real one.
  part += ".new";
  std::ofstream(part) << "SQLite format 3 cut short";
  {
    SettingsStore store(path);
    store.SetInt("Language", 1);
  }
  // The leftover must be gone once a store was made, and the value read next shows that the new
  // file holds what was set.
  EXPECT_FALSE(fs::exists(part));
  EXPECT_EQ(SettingsStore(path).GetInt("Language", -1), 1);
}

// Each step sets one key; "Language" is watched. A listener hears a change of value or kind of
// its own key and nothing else, and reads the new value already in place.
TEST_F(SettingsStoreTest, ListenersHearEachChangeOfTheirKeyOnly) {
  SettingsStore store(path);
  std::vector<std::string> heard;
  // Reads the key as both kinds, so a line tells kind and value: the number 1 gives "1/-", the
  // text "0" gives "-1/0".
  Subscription watch = store.OnChange("Language", [&] {
    heard.push_back(std::to_string(store.GetInt("Language", -1)) + "/" +
                    store.GetString("Language", "-"));
  });
  struct Step {
    const char* what;
    std::function<void()> set;
    std::vector<std::string> expected;
  };
  // The steps build on each other, so their order matters. The text "0" after the number 0 counts
  // as a change because the kind differs, although both look alike.
  const std::vector<Step> steps = {
      {"a first value", [&] { store.SetInt("Language", 1); }, {"1/-"}},
      {"the same value again", [&] { store.SetInt("Language", 1); }, {}},
      {"another value", [&] { store.SetInt("Language", 0); }, {"0/-"}},
      {"another key", [&] { store.SetInt("Sound", 0); }, {}},
      {"another kind", [&] { store.SetString("Language", "0"); }, {"-1/0"}},
      {"the same text", [&] { store.SetString("Language", "0"); }, {}},
      {"back to a number", [&] { store.SetInt("Language", 0); }, {"0/-"}},
  };
  for (const Step& step : steps) {
    heard.clear();
    step.set();
    EXPECT_EQ(heard, step.expected) << step.what;
  }
  watch.Reset();
  heard.clear();
  store.SetInt("Language", 2);
  EXPECT_TRUE(heard.empty()) << "a dropped subscription still heard a change";
  // Opened while the first store is still open: a value has to be in the file when the set
  // returns, not just after closing.
  EXPECT_EQ(SettingsStore(path).GetInt("Language", -1), 2) << "memory and file disagree";
}

TEST_F(SettingsStoreTest, AListenerMaySetSubscribeAndUnsubscribeWhileItIsCalled) {
  SettingsStore store(path);
  int firstCalls = 0, lateCalls = 0, echoes = 0;
  Subscription late;
  Subscription first;
  // The listener drops its own subscription, adds another for the same key and sets a second key,
  // all while the store is going through its listeners. A plain walk over a live list would break
  // here.
  first = store.OnChange("Language", [&] {
    ++firstCalls;
    first.Reset();
    late = store.OnChange("Language", [&] { ++lateCalls; });
    store.SetInt("Echo", store.GetInt("Language"));
  });
  Subscription echo = store.OnChange("Echo", [&] { ++echoes; });
  store.SetInt("Language", 1);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(lateCalls, 0) << "a listener added during a change heard that change";
  // The inner set reaches its listener too, although it was made from within another call.
  EXPECT_EQ(echoes, 1);
  store.SetInt("Language", 0);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(lateCalls, 1);
  // Still 1 although Language is now 0, because the listener that copied the value was gone by the
  // second change.
  EXPECT_EQ(store.GetInt("Echo", -1), 1);
}

TEST(SettingsStoreFolder, FollowsXdgDataHomeAndFallsBackToHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied now, because setenv may make the pointers from getenv invalid. Later they are only
  // asked whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(SettingsStore::DataFolder(), fs::path("/data/xdg/kesmarilo"));
  // A relative path does not count, so the folder falls back to the one under HOME, just as when
  // the variable is missing.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(SettingsStore::DataFolder(), fs::path("/home/player/.local/share/kesmarilo"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SettingsStore::DefaultPath(),
            fs::path("/home/player/.local/share/kesmarilo/settings.db"));
  // The variable is unset at this point, so there is nothing to do if it was missing before. HOME
  // was overwritten and needs both branches.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace kp
