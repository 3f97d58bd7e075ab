/*
 * Checks how an ImageDownloader fills its Image from the picture cache or, when its flag allows,
 * through a fake HTTP client. View builds a scene element with the image, the downloader and a
 * progress label, then starts it; the tests answer recorded requests by hand and run frames until
 * the result reaches the view. Store and folder last for a whole test, so a later view can show
 * what an earlier one downloaded.
 */
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "backend/ImageDownloader.h"
#include "backend/PictureCache.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"

namespace kp::test {
namespace {

std::string Png() {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  // The explicit length 16 keeps the zero bytes, the first of which would otherwise end the
  // literal.
  bytes += std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10", 16);
  return bytes + std::string(13, '\0');
}

class ImageDownloaderTest : public BackendFixture {
 protected:
  ImageDownloader& View(const std::string& key, bool realTime) {
    ViewElement& e = scenes.ActiveScene()->Root().CreateChild("Picture");
    e.AddComponent<Image>();
    ImageDownloader& view = e.AddComponent<ImageDownloader>(context, key);
    // Must be set before Begin, since the tests expect the request without running a frame.
    view.loadImageRealTime = realTime;
    view.textProgress = &e.CreateChild("Progress").AddComponent<Label>();
    view.Begin();
    return view;
  }
  const std::string address = "https://game.test:8443/velden-images/gift_1.png";
};

TEST_F(ImageDownloaderTest, AMissingPictureIsFetchedOnlyWhenTheViewSaysSo) {
  ImageDownloader& quiet = View("gift_1", false);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(quiet.img->color.a, 0.f);

  ImageDownloader& eager = View("gift_1", true);
  const auto id = http.Pending(address);
  ASSERT_TRUE(id);
  http.Progress(*id, 0.42);
  Frames(2);
  EXPECT_EQ(eager.textProgress->text, "Downloading ( 42 % )");
  http.Succeed(*id, Png());
  Frames(2);
  EXPECT_EQ(eager.textProgress->text, "");
  ASSERT_TRUE(eager.img->picture);
  EXPECT_EQ(eager.img->color.a, 1.f);
  EXPECT_EQ(store.GetString("gift_1"), address);

  ImageDownloader& again = View("gift_1", true);
  EXPECT_TRUE(again.img->picture) << "the cached picture shows at once";
  EXPECT_EQ(http.requests.size(), 1u);
}

TEST_F(ImageDownloaderTest, HostileKeysAndBadAnswersLeaveTheViewHidden) {
  View("../../settings", true);
  View("", true);
  EXPECT_TRUE(http.requests.empty());
  ImageDownloader& view = View("gift_2", true);
  // The transfer itself succeeds here; it is the content that is refused, so nothing may reach the
  // cache.
  http.Succeed(http.Last().id, "<html>404</html>");
  Frames(2);
  EXPECT_FALSE(view.img->picture);
  EXPECT_FALSE(PictureCache(folder, store).Has("gift_2"));
  EXPECT_FALSE(view.isDownloading);
}

}  // namespace
}  // namespace kp::test
