/*
 * Checks that the bundle cache downloads an archive once, keeps it on disk, and falls back to a
 * new download when the kept file is unusable. Load starts the work, the test completes the
 * request in the fake HTTP client, and Pump delivers the answer to the recording callbacks.
 * Creating a second cache over the same folder plays the part of the next run of the program.
 */
#include "platform/bundle/BundleCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bundle/BundleBytes.h"
#include "platform/bundle/BundleArchive.h"
#include "platform/http/FakeHttp.h"
#include "support/TestFolder.h"

namespace kp {
namespace {

const std::string kUrl = "https://127.0.0.1:8443/velden-images/Android/emoji_3";

// Records what the cache reports. The callbacks write into the fixture, which outlives the caches
// because each is a local of its test.
class BundleCacheTest : public ::testing::Test {
 protected:
  struct Answer {
    std::shared_ptr<const AssetBundle> bundle;
    std::string error;
  };

  // The address and version are the same each time, so repeated calls ask for the same bundle.
  HttpRequestId Load(BundleCache& cache) {
    return cache.Load(kUrl, 1, [this](double f) { progress.push_back(f); },
                      [this](std::shared_ptr<const AssetBundle> b, const std::string& e) {
                        answers.push_back({std::move(b), e});
                      });
  }
  // Counts whatever regular files are in the folder, so leftovers of a partial download would be
  // noticed too. The folder must exist, or the iterator throws.
  std::size_t Files() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "bundles")) n += entry.is_regular_file();
    return n;
  }

  std::filesystem::path folder = test::MakeTestFolder("bundle-cache");
  FakeHttp http;
  std::vector<Answer> answers;
  std::vector<double> progress;
  const std::string archive = BundleArchive::Pack("emoji_3", {{"emoji_3", test::PngHeader(64, 64)}});
};

TEST_F(BundleCacheTest, DownloadsOnceThenEveryRunReadsTheDevice) {
  {
    BundleCache cache(http, folder / "bundles");
    Load(cache);
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, kUrl);
    http.Progress(http.requests[0].id, 0.5);
    http.Succeed(http.requests[0].id, archive);
    http.Pump();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].bundle);
    EXPECT_EQ(answers[0].bundle->MainName(), "emoji_3");
    EXPECT_EQ(progress, std::vector<double>{0.5});
    EXPECT_TRUE(cache.Has(kUrl, 1));
    Load(cache);  // this run keeps it open
    http.Pump();
    ASSERT_EQ(answers.size(), 2u);
    // The same object is handed out again, so the archive was not opened a second time.
    EXPECT_EQ(answers[1].bundle, answers[0].bundle);
  }
  BundleCache nextRun(http, folder / "bundles");
  Load(nextRun);
  // The count is still two here: the bundle read from disk is handed over by the next Pump and not
  // from inside Load.
  EXPECT_TRUE(answers.size() == 2u) << "answered at once, not inside a pump";
  http.Pump();
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[2].bundle);
  EXPECT_TRUE(answers[2].bundle->Find("emoji_3"));
  EXPECT_EQ(http.requests.size(), 1u);
  // A load from disk also reports its progress as complete, with no request behind it.
  EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(BundleCacheTest, ARefusedOrFailedDownloadKeepsNothingAndSaysWhy) {
  BundleCache cache(http, folder / "bundles");
  Load(cache);
  // Half an archive arrives as a successful download, so the refusal has to come from opening it.
  // The second load fails in the transport instead, and its error text is passed on unchanged.
  http.Succeed(http.requests.back().id, archive.substr(0, archive.size() / 2));
  Load(cache);
  http.Fail(http.requests.back().id, "HTTP 404", 404);
  http.Pump();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].bundle);
  EXPECT_NE(answers[0].error.find("corrupt"), std::string::npos) << answers[0].error;
  EXPECT_FALSE(answers[1].bundle);
  EXPECT_EQ(answers[1].error, "HTTP 404");
  EXPECT_FALSE(cache.Has(kUrl, 1));
  EXPECT_EQ(Files(), 0u);
}

TEST_F(BundleCacheTest, AKeptFileThatNoLongerOpensIsDownloadedAgain) {
  {
    BundleCache cache(http, folder / "bundles");
    Load(cache);
    http.Succeed(http.requests.back().id, archive);
    http.Pump();
  }
  // Overwrites every file in the folder, so the test need not know how the cache names them.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "bundles"))
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "torn";
  BundleCache cache(http, folder / "bundles");
  Load(cache);
  // The broken file is noticed during Load itself, as the second request is out before any Pump.
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_FALSE(cache.Has(kUrl, 1));
  http.Succeed(http.requests.back().id, archive);
  http.Pump();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].bundle);
  EXPECT_TRUE(cache.Has(kUrl, 1));
}

TEST_F(BundleCacheTest, ACancelledLoadNeverAnswers) {
  BundleCache cache(http, folder / "bundles");
  // Cancelled while its request is still open, so the callback must stay silent when the client is
  // pumped.
  cache.Cancel(Load(cache));
  http.Pump();
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace kp
