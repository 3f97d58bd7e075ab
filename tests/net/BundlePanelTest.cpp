// The table's bundle download panels: the emoji covers and the gift window's row.

#include <string>

#include "bundle/BundleBytes.h"
#include "net/NetFixture.h"
#include "platform/bundle/BundleArchive.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/FakeServices.h"
#include "scenes/BundlePanels.h"
#include "table/DownloadAssetBundle.h"
#include "table/InstantiateGiftsAnimation.h"

namespace kp::test {
namespace {

// Runs the table's download panels against a fake HTTP service whose requests the tests answer by
// hand with progress, bytes or a failure; a frame then lets the panel take the outcome. A finished
// bundle leaves a mark in the store under its name, puts its pictures on the items and hides its
// panel, while a failed one leaves the panel ready for another press. Each emoji item has its own
// panel and bundle, whereas the gift window has one for its whole row. A download has to be
// started before its request can be answered.
class BundlePanelTest : public NetFixture {
 protected:
  // Steps whole frames up to the target time. The 1e-9 keeps rounding in the summed frame times
  // from costing an extra frame, and `kFrameLimit` ends the loop should the clock stand still.
  void Advance(double seconds) {
    const double until = engine.Time() + seconds;
    for (int i = 0; i < kFrameLimit && engine.Time() < until - 1e-9; ++i) Frame();
  }
  // The window follows its animator's flag, and the frame lets the scene react before the test
  // looks at it.
  void Open(ViewElement* window) {
    window->GetComponent<Animator>()->SetBool("isopen", true);
    Frame();
  }
  // Looked up anew on each call, so it follows a reload of the scene; a reference kept from before
  // the reload would not.
  DownloadAssetBundle& EmojiPanel(std::size_t i) {
    return *Table().localGiftItems[i]->Find("Download")->GetComponent<DownloadAssetBundle>();
  }
  DownloadAssetBundle& GiftPanel() {
    return *Table().giftsGO->Find("Download")->GetComponent<DownloadAssetBundle>();
  }
  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    for (const auto& t : fakes->toast->shown) texts.push_back(t.message);
    return texts;
  }
  // An empty list counts as interactable.
  bool AllInteractable(const std::vector<ViewElement*>& items) const {
    for (ViewElement* item : items)
      if (!item->GetComponent<Button>()->interactable) return false;
    return true;
  }
  // Null means that no bundle picture has been put on the element. The pointer is borrowed from
  // the image and is good only while the image keeps that picture.
  const Picture* PictureOf(const ViewElement* element) const {
    return element->GetComponent<Image>()->picture.get();
  }
  std::vector<ViewElement*> GiftChoices() {
    std::vector<ViewElement*> choices;
    for (Button* b : view.nonLocalGiftButtons) choices.push_back(&b->Owner());
    return choices;
  }
  // One picture, named like its bundle; once loaded it is known by that name plus ".png".
  static std::string Emoji(const std::string& name) {
    return BundleArchive::Pack(name, {{name, PngHeader(96, 96)}});
  }
  // Five kinds with two pictures each, a small one and a larger "_arrival" one, ten in all. The
  // order matters to the last test, which expects cake at choice 1 and trophy at flying gift 4.
  static std::string Gifts() {
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const char* kind : {"rose", "cake", "drink", "kiss", "trophy"}) {
      pictures.emplace_back(kind, PngHeader(72, 72));
      pictures.emplace_back(std::string(kind) + "_arrival", PngHeader(144, 144));
    }
    return BundleArchive::Pack("rose", pictures);
  }
};

TEST_F(BundlePanelTest, AnEmojiDownloadShowsItsProgressMarksTheBundleAndHidesThePanel) {
  Open(Table().emojiGO);
  DownloadAssetBundle& panel = EmojiPanel(3);
  // `ActiveInHierarchy` also depends on the parents, so the window is opened first; the later
  // checks with `ActiveSelf` look at the panel alone.
  ASSERT_TRUE(panel.downloadUI->ActiveInHierarchy());
  EXPECT_FALSE(PictureOf(Table().localGiftItems[3])) << "the painted stand-in until downloaded";
  ASSERT_TRUE(panel.downloadButton->Click());
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download Started..."});
  EXPECT_TRUE(panel.isDownloadStarted);
  // One running download locks the buttons of all the emoji items, not just that of number 3.
  for (ViewElement* item : Table().localGiftItems) EXPECT_FALSE(item->GetComponent<Button>()->interactable);
  EXPECT_FALSE(panel.downloadButtonImage->ActiveSelf());
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, url->BundleFolderURL() + "emoji_3");
  EXPECT_FALSE(panel.downloadButton->Click()) << "one download per panel";

  // Two frames pass before the slider is read, so the test does not depend on which of them moves
  // it.
  http.Progress(http.requests[0].id, 0.4);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(panel.progressSlider->Value(), 0.4f);
  EXPECT_TRUE(Logged("Progress : 0.4"));

  Advance(2.1);  // past the guard of the first toast
  http.Succeed(http.requests[0].id, Emoji("emoji_3"));
  Frame();
  // The mark is the number 1 under the bundle's own name; the last test shows that it alone hides
  // the panel at the next table.
  EXPECT_EQ(store.GetInt("emoji_3"), 1);
  EXPECT_TRUE(Logged("Download Finished"));
  EXPECT_EQ(Toasts().back(), "Download Completed...");
  EXPECT_FALSE(panel.isDownloadStarted);
  EXPECT_FALSE(panel.downloadUI->ActiveSelf());
  EXPECT_TRUE(AllInteractable(Table().localGiftItems));
  ASSERT_TRUE(PictureOf(Table().localGiftItems[3]));
  EXPECT_EQ(PictureOf(Table().localGiftItems[3])->name, "emoji_3.png");
  EXPECT_TRUE(EmojiPanel(4).downloadUI->ActiveSelf()) << "each emoji is a bundle of its own";
}

TEST_F(BundlePanelTest, AFailedDownloadMarksNothingBringsTheButtonsBackAndMayBeTriedAgain) {
  Open(Table().giftsGO);
  DownloadAssetBundle& panel = GiftPanel();
  struct Case {
    const char* what;
    // The answer is a function because the request's id is known only once the button has been
    // pressed.
    std::function<void(HttpRequestId)> answer;
  };
  // The first two fail in the transfer. The last two arrive with success and fail when the archive
  // is read: one is cut after 200 bytes, the other is complete but its picture is a symbolic link.
  const std::vector<Case> cases = {
      {"an error status", [this](HttpRequestId id) { http.Fail(id, "HTTP 404", 404); }},
      {"no route", [this](HttpRequestId id) { http.Fail(id, "Could not connect"); }},
      {"a broken archive", [this](HttpRequestId id) { http.Succeed(id, Gifts().substr(0, 200)); }},
      {"an unsafe archive", [this](HttpRequestId id) {
         http.Succeed(id, BundleArchive::Write({{"manifest.json", R"({"main":"x","pictures":["x"]})"},
                                                {"x.png", "", BundleArchive::Kind::Symlink, "/etc/passwd"}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied in each round, so the last toast cannot be one left from the case before.
    fakes->toast->shown.clear();
    ASSERT_TRUE(panel.downloadButton->Click());
    EXPECT_FALSE(AllInteractable(GiftChoices()));
    // Moves the progress off zero, so that the slider's return to 0 below means something. The
    // wait that follows also lets the guard of the start toast run out.
    http.Progress(http.Last().id, 0.7);
    Advance(2.1);
    c.answer(http.Last().id);
    Frame();
    // The key must be missing altogether, not merely hold 0.
    EXPECT_FALSE(store.HasKey("gifts"));
    EXPECT_EQ(Toasts().back(), "Download Failed, please try again...");
    EXPECT_FALSE(panel.isDownloadStarted);
    EXPECT_TRUE(AllInteractable(GiftChoices()));
    // The next round presses this same button, so the loop itself proves that another try works.
    EXPECT_TRUE(panel.downloadButton->interactable);
    EXPECT_TRUE(panel.downloadButtonImage->ActiveSelf());
    EXPECT_TRUE(panel.downloadUI->ActiveSelf());
    EXPECT_EQ(panel.progressSlider->Value(), 0.f);
    EXPECT_FALSE(PictureOf(GiftChoices()[0]));
  }
  EXPECT_EQ(http.requests.size(), cases.size()) << "each press downloads afresh";
  // The mark in the store and the bundle cache are separate records, and a failed download may
  // enter neither.
  EXPECT_FALSE(bundles.Has(url->BundleFolderURL() + "gifts", 1));
}

// What the table's start downloads by itself is not announced: the toasts answer presses.
TEST_F(BundlePanelTest, AnEmojiThatDownloadsAtTheStartDoesSoWithoutToasts) {
  for (std::size_t i : {0u, 1u}) {
    // The flag is set before `Begin` is called, as that call is what starts the download here.
    EmojiPanel(i).downloadOnStart = true;
    EmojiPanel(i).Begin();
  }
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_TRUE(EmojiPanel(0).isDownloadStarted);
  // One download succeeds and the other fails in the same frame, so both outcomes are shown to be
  // silent and to give the buttons back.
  http.Succeed(http.requests[0].id, Emoji("emoji_0"));
  http.Fail(http.requests[1].id, "Could not connect");
  Frame();
  EXPECT_EQ(store.GetInt("emoji_0"), 1);
  EXPECT_FALSE(EmojiPanel(0).downloadUI->ActiveSelf());
  EXPECT_FALSE(store.HasKey("emoji_1"));
  EXPECT_TRUE(EmojiPanel(1).downloadUI->ActiveSelf());
  EXPECT_TRUE(Toasts().empty());
  EXPECT_TRUE(AllInteractable(Table().localGiftItems));
}

TEST_F(BundlePanelTest, MarkedBundlesHideTheirPanelsAndTheNextTableReadsThemFromTheCache) {
  Open(Table().giftsGO);
  ASSERT_TRUE(GiftPanel().downloadButton->Click());
  http.Succeed(http.Last().id, Gifts());
  Frame();
  ASSERT_EQ(store.GetInt("gifts"), 1);
  // A mark without a cached file, so the two records disagree for this emoji.
  store.SetInt("emoji_5", 1);  // marked on an earlier run, though its file went missing since
  // Counted before the reload; the end of the test compares against it.
  const std::size_t toasts = Toasts().size();

  scenes.LoadImmediately("TableScene");
  Frame();
  EXPECT_FALSE(GiftPanel().downloadUI->ActiveSelf());
  // The mark decides whether the panel shows, the cache whether a request is needed: emoji 5 hides
  // its panel and is still fetched, without a press.
  EXPECT_FALSE(EmojiPanel(5).downloadUI->ActiveSelf());
  EXPECT_TRUE(EmojiPanel(6).downloadUI->ActiveSelf());
  ASSERT_EQ(http.requests.size(), 2u) << "the gifts come from the cache; the missing emoji is fetched";
  EXPECT_EQ(http.requests[1].url, url->BundleFolderURL() + "emoji_5");
  http.Succeed(http.requests[1].id, Emoji("emoji_5"));
  Frame();
  EXPECT_EQ(PictureOf(Table().localGiftItems[5])->name, "emoji_5.png");

  // The gift window, the gifts that fly and where they land show the bundle's pictures.
  ASSERT_TRUE(PictureOf(GiftChoices()[1]));
  EXPECT_EQ(PictureOf(GiftChoices()[1])->name, "cake.png");
  // A flying gift wears the plain picture, while its `giftAnimation` element wears the "_arrival"
  // picture of the same kind.
  const ViewElement& flying = *Table().nonLocalGiftItems[4];
  EXPECT_EQ(PictureOf(&flying)->name, "trophy.png");
  EXPECT_EQ(PictureOf(flying.GetComponent<InstantiateGiftsAnimation>()->giftAnimation)->name,
            "trophy_arrival.png");
  EXPECT_EQ(Toasts().size(), toasts) << "nothing is announced for bundles already there";
}

}  // namespace
}  // namespace kp::test
