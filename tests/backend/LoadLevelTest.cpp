/*
 * Drives LoadLevel through its start sequence: picture list, picture downloads, version check,
 * maintenance check, then the filling bar and the next scene. Each test calls Begin and plays the
 * server, answering the pending request of one step so that the next one is sent, and running
 * frames in between because answers take effect there. The Answer helpers therefore have to be
 * called in the order of the sequence. The picture cache is checked through its files in the
 * folder and the addresses in the store, and at the end directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "BackendFixture.h"
#include "backend/LoadLevel.h"
#include "backend/PictureCache.h"
#include "platform/json/JsonWriter.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"

namespace kp::test {
namespace {

// The first bytes of a PNG of w x h pixels: enough for the cache to read its size.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  // The length 8 is given because the text starts with zero bytes, which would otherwise leave it
  // empty.
  bytes += std::string("\0\0\0\x0dIHDR", 8);
  // Width then height, four bytes each with the highest first: 100000 becomes 00 01 86 A0.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift & 0xff);
  bytes += std::string(13, '\0');
  return bytes;
}

struct Picture {
  std::string key, address;
};

// Builds the success answer to getGameImages, keeping the order of the entries, which is also the
// order in which LoadLevel downloads them. Keys and addresses go in unchecked, so that bad ones
// can be tested.
std::string PictureList(const std::vector<Picture>& pictures) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("status");
  w.String("success");
  w.Key("response");
  w.BeginArray();
  for (const Picture& p : pictures) {
    w.BeginObject();
    w.Key("image_key");
    w.String(p.key);
    w.Key("image_name");
    w.String(p.key + ".png");
    w.Key("image_url");
    w.String(p.address);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return out;
}

class LoadLevelTest : public BackendFixture {
 protected:
  // Wires a LoadLevel into the active scene without starting it, so a test can still prepare the
  // cache or the fields before Begin. Both panels are hidden first; a panel found active later was
  // shown by LoadLevel.
  LoadLevelTest() {
    scenes.Register("SelectLanguage", [](Scene&) {});
    gm->versionNumber = "1.0";
    ViewElement& root = scenes.ActiveScene()->Root();
    level = &root.CreateChild("LoadLevel").AddComponent<LoadLevel>(context);
    level->timer = 5.f;
    level->loadingSlider = &root.CreateChild("Slider").AddComponent<Slider>();
    level->loadingText = &root.CreateChild("Text").AddComponent<Label>();
    level->versionText = &root.CreateChild("Version").AddComponent<Label>();
    level->defaultmaintenanceText = &root.CreateChild("Default").AddComponent<Label>();
    level->maintenanceText = &root.CreateChild("Time").AddComponent<Label>();
    level->upgradeGO = &root.CreateChild("Upgrade");
    level->maintenanceGO = &root.CreateChild("Maintenance");
    level->upgradeGO->SetActive(false);
    level->maintenanceGO->SetActive(false);
  }

  std::string Api(const char* name) const { return url->CALLAPI(name); }

  // Answers the pending request for this API with the encrypted JSON and runs one frame to have it
  // handled. The ASSERT only leaves this helper: after a failure the calling test goes on.
  void AnswerApi(const char* name, const std::string& json) {
    const auto id = http.Pending(Api(name));
    ASSERT_TRUE(id) << name << " was not asked";
    http.Succeed(*id, Encrypt(json));
    Frames(1);
  }

  // Runs a second frame after the answer, so that LoadLevel can move on from the list to the first
  // download or to the version check.
  void AnswerList(const std::vector<Picture>& pictures) {
    AnswerApi("getGameImages", PictureList(pictures));
    Frames(1);
  }

  void AnswerVersion(const std::string& version) {
    AnswerApi("getVersion", R"({"status":"success","response":{"version":")" + version +
                                R"(","fbChips":"50000","pinkyURL":"https://pinky.test/"}})");
  }

  // Empty seconds stand for an open service, which the server reports with the status "error";
  // otherwise the seconds are the maintenance time left, sent as a string.
  void AnswerMaintenance(const std::string& seconds) {
    if (seconds.empty())
      AnswerApi("getMmode", R"({"status":"error","responseMessage":"open"})");
    else
      AnswerApi("getMmode", R"({"status":"success","response":{"seconds":")" + seconds + "\"}}");
  }

  std::size_t Downloads() const {
    std::size_t n = 0;
    // Adds 1 for each picture request and 0 for others. Answered requests stay in the list, so
    // this is a total and not the number still running.
    for (const auto& r : http.requests) n += r.method == FakeHttp::Method::GetBytes;
    return n;
  }

  // Returns the cached file's bytes, or an empty string if there is no such file.
  std::string CacheFile(const std::string& key) const {
    std::ifstream in(folder / (key + ".png"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  LoadLevel* level = nullptr;
};

TEST_F(LoadLevelTest, AFirstStartDownloadsEachPictureInTurnThenChecksTheVersion) {
  level->Begin();
  EXPECT_EQ(level->versionText->text, "V-1.0");
  EXPECT_EQ(level->loadingText->text, "Connecting to server....");
  AnswerList({{"profile_image_0", "https://game.test/p0.png"},
              {"profile_image_1", "https://game.test/p1.png"}});
  // In round i, i + 1 downloads have been sent in total, which shows that the second waits for the
  // first to finish.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Downloads(), static_cast<std::size_t>(i + 1)) << "one download at a time";
    EXPECT_EQ(level->loadingText->text, "Download is in progress (" + std::to_string(i + 1) + "/2)");
    const auto id = http.Pending("https://game.test/p" + std::to_string(i) + ".png");
    ASSERT_TRUE(id);
    http.Progress(*id, 0.5);
    Frames(1);
    EXPECT_FLOAT_EQ(level->loadingSlider->Value(), 0.5f);
    EXPECT_FALSE(http.Pending(Api("getVersion")));
    // The digit after the header makes the two files differ, so a picture saved under the wrong
    // key would be noticed.
    http.Succeed(*id, PngHeader(64, 64) + std::to_string(i));
    Frames(2);
  }
  EXPECT_EQ(CacheFile("profile_image_1"), PngHeader(64, 64) + "1");
  EXPECT_EQ(store.GetString("profile_image_0"), "https://game.test/p0.png");
  EXPECT_TRUE(http.Pending(Api("getVersion")));
}

TEST_F(LoadLevelTest, ASecondStartDownloadsOnlyPicturesWhoseAddressChanged) {
  PictureCache cache(folder, store);
  // Write returns a refusal text, empty on success, and records the address with the file. That
  // stored address is what the list is compared with: "same" matches and is skipped, "moved" does
  // not and is fetched again.
  ASSERT_EQ(cache.Write("same", PngHeader(8, 8), "https://game.test/same.png"), "");
  ASSERT_EQ(cache.Write("moved", PngHeader(8, 8) + "old", "https://game.test/old.png"), "");
  level->Begin();
  AnswerList({{"same", "https://game.test/same.png"}, {"moved", "https://game.test/new.png"}});
  Frames(2);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_TRUE(http.Pending(Api("getVersion"))) << "the moved picture comes in the background";
  EXPECT_EQ(CacheFile("moved"), PngHeader(8, 8) + "old") << "the old file serves meanwhile";
  http.Succeed(*http.Pending("https://game.test/new.png"), PngHeader(8, 8) + "new");
  Frames(1);
  EXPECT_EQ(CacheFile("moved"), PngHeader(8, 8) + "new");
  EXPECT_EQ(store.GetString("moved"), "https://game.test/new.png");
}

// The first four entries have a bad key or an address that is not a web one and are passed over
// without a request. The last two are requested but end without a file, one for its size and one
// for the HTTP error, and the version check still follows.
TEST_F(LoadLevelTest, HostileOrBrokenEntriesNeverBecomeFilesAndDoNotHoldTheGameUp) {
  level->Begin();
  AnswerList({{"../escape", "https://game.test/a.png"},
              {"sub/dir", "https://game.test/b.png"},
              {"", "https://game.test/c.png"},
              {"local", "file:///etc/passwd"},
              {"huge", "https://game.test/huge.png"},
              {"failing", "https://game.test/failing.png"}});
  Frames(6);
  // One and not two, because "failing" waits its turn behind "huge".
  ASSERT_EQ(Downloads(), 1u) << "only the sound entries are fetched";
  http.Succeed(*http.Pending("https://game.test/huge.png"), PngHeader(100000, 10));
  Frames(2);
  http.Fail(*http.Pending("https://game.test/failing.png"), "HTTP 404", 404);
  Frames(2);
  EXPECT_FALSE(std::filesystem::exists(folder / "huge.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.png"));
  EXPECT_FALSE(store.HasKey("huge"));
  EXPECT_TRUE(http.Pending(Api("getVersion")));
}

TEST_F(LoadLevelTest, AnyDifferenceInTheVersionStopsAtTheUpdatePrompt) {
  for (const char* server : {"1.1", "1.0 ", "V1.0", "0.9"}) {
    SCOPED_TRACE(server);
    // One LoadLevel serves all rounds, so the prompt, the flag and the recorded requests are reset
    // before each Begin. A prompt left active would let the next round pass without being shown
    // again.
    level->upgradeGO->SetActive(false);
    level->isImagesDownloaded = false;
    http.requests.clear();
    level->Begin();
    AnswerList({});
    AnswerVersion(server);
    EXPECT_TRUE(level->upgradeGO->ActiveSelf());
    EXPECT_EQ(level->loadingText->text, "Please update the game.");
    EXPECT_FALSE(http.Pending(Api("getMmode")));
  }
}

TEST_F(LoadLevelTest, TheSameVersionKeepsItsChipsAndAsksForMaintenance) {
  level->Begin();
  AnswerList({});
  AnswerVersion("1.0");
  EXPECT_FALSE(level->upgradeGO->ActiveSelf());
  EXPECT_EQ(gm->fbChips, "50000");
  EXPECT_EQ(gm->pinkyURL, "https://pinky.test/");
  EXPECT_TRUE(http.Pending(Api("getMmode")));
}

TEST_F(LoadLevelTest, FailedChecksAreSentAgainTwoSecondsLater) {
  level->Begin();
  AnswerList({});
  http.Fail(*http.Pending(Api("getVersion")), "refused");
  Frames(1);
  // The wait is tested from both sides: after 1.5 s nothing has been sent, after 2.5 s the request
  // is there.
  Seconds(1.5);
  EXPECT_FALSE(http.Pending(Api("getVersion")));
  Seconds(1);
  ASSERT_TRUE(http.Pending(Api("getVersion")));
  EXPECT_EQ(fakes->toast->shown.front().message, "Oh Snap! Something went wrong :(");
  AnswerVersion("1.0");
  http.Fail(*http.Pending(Api("getMmode")), "refused");
  Frames(1);
  Seconds(2.5);
  EXPECT_TRUE(http.Pending(Api("getMmode")));
}

TEST_F(LoadLevelTest, MaintenanceCountsDownAndGoesNoFurther) {
  level->Begin();
  AnswerList({});
  AnswerVersion("1.0");
  // 3725 s is 1 h, 2 min and 5 s; less one frame it is about 3724.98, and the fraction is cut off,
  // hence 04.
  AnswerMaintenance("3725");  // a frame of 1/60 s has passed since
  EXPECT_TRUE(level->maintenanceGO->ActiveSelf());
  EXPECT_EQ(level->maintenanceText->text,
            "\n\n<size=130><#FFFF00FF>01h : 02m : 04s</color></size>");
  EXPECT_EQ(level->defaultmaintenanceText->text,
            "Sorry, the servers are under maintenance.Please try again in about");
  Seconds(1);
  EXPECT_EQ(level->maintenanceText->text,
            "\n\n<size=130><#FFFF00FF>01h : 02m : 03s</color></size>");
  // Less time than the 3 s that follow, so the countdown passes its end: the text must stop at
  // zero, and the scene must not change.
  level->maintenanceTimeRemaining = 0.2;
  Seconds(3);
  EXPECT_NE(level->maintenanceText->text.find("00h : 00m : 00s"), std::string::npos);
  EXPECT_EQ(level->loadingSlider->Value(), 0.f);
  EXPECT_EQ(scenes.ActiveName(), "LoadingScene");
}

// Hours wrap at a day: 90000 - 86400 leaves 3600 s, shown as 01h. Fractions are cut, not rounded,
// so 59.99 gives 59s, and negative or non-finite input gives zeros.
TEST_F(LoadLevelTest, MaintenanceTimesFormatWithinOneDay) {
  const std::pair<double, const char*> cases[] = {
      {3725, "01h : 02m : 05s"},
      {90000, "01h : 00m : 00s"},
      {59.99, "00h : 00m : 59s"},
      {-5, "00h : 00m : 00s"},
      {std::numeric_limits<double>::quiet_NaN(), "00h : 00m : 00s"},
      {std::numeric_limits<double>::infinity(), "00h : 00m : 00s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(LoadLevel::FormatMaintenanceTime(seconds), text) << seconds;
  // Only the length is compared: what remains of so large a number after removing whole days is of
  // no interest, but it must still fit two digits per part.
  EXPECT_EQ(LoadLevel::FormatMaintenanceTime(1e300).size(), std::string("00h : 00m : 00s").size());
  EXPECT_EQ(LoadLevel::SliderPercentText(0.379f), "37%");
}

TEST_F(LoadLevelTest, AnOpenServiceFillsTheBarThroughItsTextsThenPicksTheNextScene) {
  // The case without a language comes first, because the value set for the second stays in the
  // store.
  const std::pair<bool, const char*> cases[] = {{false, "SelectLanguage"}, {true, "LoginScene"}};
  for (const auto& [languageChosen, next] : cases) {
    SCOPED_TRACE(next);
    if (languageChosen) store.SetInt("Language", 2);
    // Each round starts in a newly loaded scene with its own LoadLevel, since the previous round
    // ended by leaving the scene.
    scenes.LoadImmediately("LoadingScene");
    ViewElement& root = scenes.ActiveScene()->Root();
    LoadLevel& fresh = root.CreateChild("LoadLevel").AddComponent<LoadLevel>(context);
    fresh.timer = 5.f;
    fresh.loadingSlider = &root.CreateChild("Slider").AddComponent<Slider>();
    fresh.loadingText = &root.CreateChild("Text").AddComponent<Label>();
    fresh.Begin();
    AnswerList({});
    AnswerVersion("1.0");
    AnswerMaintenance("");
    std::vector<std::string> texts;
    // Up to 12 steps of 0.5 s make 6 s, enough for the 5 s timer; the loop ends early once the
    // scene changes.
    for (int i = 0; i < 12 && scenes.ActiveName() == "LoadingScene"; ++i) {
      Seconds(0.5);
      // The scene is checked again because Seconds may have left it, and the label belongs to the
      // old one. Repeats are dropped, so each text is listed once, in order.
      if (scenes.ActiveName() == "LoadingScene" &&
          (texts.empty() || texts.back() != fresh.loadingText->text))
        texts.push_back(fresh.loadingText->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Setting up the deck!!", "Shuffling the cards..",
                                               "Setting up the players..",
                                               "All Done!! Enjoy the Game :)"}));
    EXPECT_EQ(scenes.ActiveName(), next);
  }
}

TEST_F(LoadLevelTest, WithoutNetworkTheBarWaitsAtZero) {
  level->Begin();
  fakes->device->reachability = Reachability::NotReachable;
  Frames(2);
  EXPECT_EQ(level->loadingText->text, "Please connect to internet!");
  EXPECT_EQ(level->loadingSlider->Value(), 0.f);
  fakes->device->reachability = Reachability::ViaCarrier;
  // No frame has run since the network came back, so the list request must have stayed pending
  // during the outage.
  AnswerList({});
  EXPECT_TRUE(http.Pending(Api("getVersion"))) << "the sequence picks up where it was";
}

TEST(PictureCacheTest, OnlyPicturesOfASetSizeAreKept) {
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  jpeg += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
  // A JPEG frame header gives height before width: 00 20 is 32 and 13 88 is 5000, which is over
  // the limit of 4096 per side.
  jpeg += std::string("\xFF\xC0\x00\x11\x08\x00\x20\x13\x88\x03", 10);  // 5000 x 32
  const std::pair<std::string, bool> cases[] = {
      {PngHeader(64, 48), true},
      {PngHeader(4096, 4096), true},
      {PngHeader(4097, 8), false},
      {PngHeader(0, 8), false},
      {jpeg, false},
      {"<html>not found</html>", false},
  };
  // Refusal returns the reason, or an empty string for a picture that may be kept.
  for (const auto& [bytes, kept] : cases)
    EXPECT_EQ(PictureCache::Refusal(bytes).empty(), kept) << PictureCache::Refusal(bytes);
}

}  // namespace
}  // namespace kp::test
