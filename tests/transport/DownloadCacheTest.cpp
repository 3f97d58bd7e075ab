/*
 * Runs the download cache against a scripted HTTP double and a real temporary folder. A Fetch
 * either finds the wanted address and version on disk or sends a request through the double, and
 * in both cases the answer waits for Pump. The tests therefore script an outcome, pump, and then
 * look at the callback's result, the cache and the files left in the folder.
 */
#include "platform/http/DownloadCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/http/FakeHttp.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

class DownloadCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. Each test gets a fresh folder of its own.
    char pattern[] = "/tmp/kp-cache-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // The recursive walk yields folders as well as files, so a caller that counts entries has to
  // include any subfolder.
  std::vector<fs::path> FilesUnder(const fs::path& where) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(where)) files.push_back(entry.path());
    return files;
  }

  fs::path root;
  FakeHttp http;
};

const std::string kBundle = "https://assets.example/velden-images/Android/gifts";

TEST_F(DownloadCacheTest, DownloadsOnceThenAnswersFromTheFolder) {
  DownloadCache cache(root / "bundles");
  std::vector<HttpResult> answers;
  std::vector<double> progress;
  const auto keep = [&](const HttpResult& r) { answers.push_back(r); };

  cache.Fetch(http, kBundle, 1, [&](double f) { progress.push_back(f); }, keep);
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.Last().method, FakeHttp::Method::GetBytes);
  http.Progress(http.Last().id, 0.5);
  // The length is given because the body starts with a zero byte; without it the string would end
  // there and be empty, and the test would not show that binary content survives.
  http.Succeed(http.Last().id, std::string("\x00\x01bundle", 8));
  http.Pump();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);

  cache.Fetch(http, kBundle, 1, [&](double f) { progress.push_back(f); }, keep);
  EXPECT_EQ(http.requests.size(), 1u) << "a kept version needs no request";
  EXPECT_EQ(answers.size(), 1u) << "the cached answer comes with the next pump, not at once";
  http.Pump();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].body, std::string("\x00\x01bundle", 8));
  EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
}

TEST_F(DownloadCacheTest, ANewerVersionReplacesTheOldOne) {
  DownloadCache cache(root);
  cache.Store(kBundle, 1, "old");
  // A second address at the same version shows that replacing a version removes the old file of
  // the fetched address alone.
  cache.Store("https://assets.example/other", 1, "other");
  EXPECT_EQ(cache.CachedVersion(kBundle), 1u);

  HttpResult answer;
  cache.Fetch(http, kBundle, 2, {}, [&](const HttpResult& r) { answer = r; });
  ASSERT_EQ(http.requests.size(), 1u);
  http.Succeed(http.Last().id, "new");
  http.Pump();
  EXPECT_TRUE(answer.ok);
  EXPECT_FALSE(cache.Has(kBundle, 1));
  EXPECT_EQ(cache.Load(kBundle, 2), "new");
  EXPECT_EQ(cache.CachedVersion(kBundle), 2u);
  EXPECT_EQ(cache.Load("https://assets.example/other", 1), "other");
}

TEST_F(DownloadCacheTest, AFailedDownloadKeepsNothingAndSaysWhy) {
  DownloadCache cache(root);
  HttpResult answer;
  // Starts as true so that the check for false below can pass only if the callback ran and stored
  // its result.
  answer.ok = true;
  cache.Fetch(http, kBundle, 1, {}, [&](const HttpResult& r) { answer = r; });
  http.Fail(http.Last().id, "HTTP status 404", 404);
  http.Pump();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.reason, "HTTP status 404");
  EXPECT_FALSE(cache.CachedVersion(kBundle));
  // Not even an empty or partly written file may stay behind after a failure.
  EXPECT_TRUE(FilesUnder(root).empty());
}

TEST_F(DownloadCacheTest, ADownloadThatCannotBeKeptIsAFailure) {
  const fs::path folder = root / "bundles";
  // Built before its folder is swapped for a file, so the trouble arises when the finished
  // download is stored, after the request itself has succeeded.
  DownloadCache cache(folder);
  // The folder is gone and a file stands in its place: nothing can be written there.
  fs::remove_all(folder);
  { std::ofstream(folder) << "in the way"; }
  HttpResult answer;
  answer.ok = true;
  cache.Fetch(http, kBundle, 3, {}, [&](const HttpResult& r) { answer = r; });
  http.Succeed(http.Last().id, "bundle bytes");
  http.Pump();
  EXPECT_FALSE(answer.ok) << "a download the cache could not keep is not reported as kept";
  EXPECT_FALSE(answer.reason.empty());
  EXPECT_FALSE(cache.Has(kBundle, 3));
}

TEST_F(DownloadCacheTest, NoAddressTextBecomesAPath) {
  const fs::path folder = root / "cache";
  DownloadCache cache(folder);
  const char* hostile[] = {"../../escaped", "/etc/passwd", "https://h/../../x", "a/b/c",
                           "..", "", "https://h/x?y=/../../z"};
  for (const char* url : hostile) cache.Store(url, 7, "x");
  // The walk starts at root, one level above the cache folder. A file placed beside the folder
  // fails the parent check, and one written outside root leaves the count short. The full count
  // also shows that no two of the addresses share a file.
  const auto files = FilesUnder(root);
  ASSERT_EQ(files.size(), 1u + std::size(hostile)) << "the folder and one file per address";
  for (const auto& file : files) {
    if (file == folder) continue;
    EXPECT_EQ(file.parent_path(), folder) << file;
  }
  for (const char* url : hostile) EXPECT_EQ(cache.Load(url, 7), "x") << url;
}

TEST_F(DownloadCacheTest, ACancelledFetchNeverAnswers) {
  DownloadCache cache(root);
  cache.Store(kBundle, 1, "kept");
  bool answered = false;
  // The file is already on disk, yet its answer is queued in the HTTP object under the returned
  // id, so a cached fetch is cancelled just like a real request.
  const auto id = cache.Fetch(http, kBundle, 1, {}, [&](const HttpResult&) { answered = true; });
  http.Cancel(id);
  http.Pump();
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace kp
