// The table as a player sees it at a full table: mid-hand, at the moment the local player wins,
// and with the four-colour deck, drawn by the renderer off screen into PNGs in the build folder.
// Every shown text's drawn box is checked against every other: no text may overlap another.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "net/NetFixture.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/RenderWindow.h"
#include "platform/render/ViewRenderer.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/render/PictureTextures.h"
#include "platform/scene/Animator.h"
#include "platform/scene/ViewElement.h"
#include "backend/GameManager.h"
#include "server/bootstrap/BundleMaker.h"
#include "table/DownloadAssetBundle.h"
#include "table/TableDisplayOptions.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

struct Box {
  float left, bottom, right, top;
  std::string who;
  std::string fault;  // the text does not fit its own box
};

std::string PathOf(const ViewElement& e) {
  std::string path = e.Name();
  for (const ViewElement* p = e.Parent(); p && p->Parent(); p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

bool IsWordBadge(const std::string& sprite) {
  for (const char* word : {"badge:pack", "badge:accept", "badge:decline", "badge:show",
                           "badge:sideshow", "badge:winner"})
    if (sprite == word) return true;
  return false;
}

bool Visible(const ViewElement& e) {
  if (!e.ActiveInHierarchy() || CanvasGroup::EffectiveAlpha(e) <= 0.01f) return false;
  const Vec3 s = e.LossyScale();
  return std::abs(s.x) > 0.01f && std::abs(s.y) > 0.01f;
}

class TableScreensTest : public NetFixture {
 protected:
  void SetUp() override {
    OpenCanvas(1.f);
    folder_ = fs::path(KP_BINARY_DIR) / "gui" / "table-screens";
    fs::create_directories(folder_);
    Connect();
    Table().tableType = "nolimit";
  }
  void TearDown() override { CloseCanvas(); }

  // The canvas drawn at `scale` of its size, as a letterboxed window of that size shows it.
  void OpenCanvas(float scale) {
    CloseCanvas();
    scale_ = scale;
    const int w = static_cast<int>(1280 * scale);
    const int h = static_cast<int>(720 * scale);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    SDL_RenderSetLogicalSize(renderer_, 1280, 720);
    view_ = std::make_unique<ViewRenderer>(renderer_);
  }
  void CloseCanvas() {
    view_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }

  void Advance(double seconds) {
    const double until = engine.Time() + seconds;
    for (int i = 0; i < kFrameLimit && engine.Time() < until - 1e-9; ++i) Frame();
  }

  // Five players, the local one at server seat 0, in the middle of a hand: the local player's
  // turn with the cards seen, one player packed, one seen, chat bubbles up.
  void FullTableMidHand() {
    std::string text = R"({"status":"success","responseMessage":"new_players_connected","response":[)";
    const char* names[] = {"KSM_719", "Aarav Sharma", "Priyanka", "Rohit Kumar", "Meera"};
    for (int p = 0; p < 5; ++p) {
      text += (p ? "," : "");
      text += R"({"playerId":")" + std::string(p == 0 ? "me" : "p" + std::to_string(p)) +
              R"(","position":")" + std::to_string(p) +
              R"(","chips":"1250000","sittingTable":"true","isActive":"false","maxTimer":"15","name":")" +
              names[p] + R"(","facebook":"0","tempname":"-1","isBlind":"true","turn":"0","blind":"0"})";
    }
    Apply(text + "]}");
    Apply(Response("start_game", {R"({"position":"0","isActive":"true","amount":"100","totalAmount":"500"})",
                                  R"({"position":"1","isActive":"true","amount":"100","totalAmount":"500"})",
                                  R"({"position":"2","isActive":"true","amount":"100","totalAmount":"500"})",
                                  R"({"position":"3","isActive":"true","amount":"100","totalAmount":"500"})",
                                  R"({"position":"4","isActive":"true","amount":"100","totalAmount":"500"})"}));
    Advance(2.0);
    Apply(Response("play_chaal", {R"({"position":"1","amount":"200","totalAmount":"700","chips":"1249800","isBlind":"false","blind":"0"})"}));
    Apply(Response("pack", {R"({"position":"3"})"}));
    Apply(Response("view_cards", {R"({"position":"4"})"}));
    Apply(Response("send_message", {R"({"playerId":"p2","messages":"Good luck everyone, this one is mine for sure!"})"}));
    Apply(Response("send_message", {R"({"playerId":"me","messages":"Hello!"})"}));
    Apply(Response("view_cards", {R"({"position":"0","amount":"200","chips":"1249900","forcesideshow":"3","cards":[{"rank":"jack","type":"club"},{"rank":"jack","type":"diamond"},{"rank":"two","type":"spade"}]})"}));
    Apply(Response("user_turn", {R"({"position":"0","chips":"1249900","amount":"200","forcesideshow":"3","timer":"4"})"}));
    Advance(1.5);
  }

  void Save(const std::string& name) {
    std::vector<ViewElement*> roots{&scenes.ActiveScene()->Root(), &scenes.PersistentRoot()};
    view_->DrawFrame(roots);
    const fs::path path = folder_ / name;
    ASSERT_EQ(IMG_SavePNG(surface_, path.c_str()), 0) << IMG_GetError();
    std::cout << "screenshot " << path.string() << std::endl;
  }

  // The drawn box of every shown, non-empty text, in canvas units; the badges that carry a
  // word in their picture ("PACKED") count as texts too.
  std::vector<Box> TextBoxes() {
    std::vector<Box> boxes;
    scenes.ActiveScene()->Root().ForEach([&](ViewElement& e) {
      if (const Image* image = e.GetComponent<Image>(); image && Visible(e) && IsWordBadge(image->sprite)) {
        const Quad q = WorldQuad(e);
        boxes.push_back({q[0].x, q[0].y, q[2].x, q[2].y, PathOf(e) + " " + image->sprite, {}});
      }
      const Label* label = e.GetComponent<Label>();
      if (!label || label->text.empty() || !Visible(e)) return;
      const Quad q = WorldQuad(e);
      const float left = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
      const float right = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
      const float bottom = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
      const float top = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
      const float width = right - left;
      // Measured at the size the text is drawn, in canvas units.
      const int pixels = std::max(1, static_cast<int>(std::lround(label->fontSize * scale_)));
      const auto* one = view_->Texts().Get(label->text, pixels);
      if (!one) return;
      const float oneWidth = static_cast<float>(one->width) / scale_;
      float w = std::min(oneWidth, width);
      float h = static_cast<float>(one->height) / scale_;
      if (oneWidth > width) {
        const auto* wrapped = view_->Texts().Get(label->text, pixels, false,
                                                 std::max(1, static_cast<int>(width * scale_)));
        h = static_cast<float>(wrapped->height) / scale_;
      }
      std::string fault;
      const ViewElement* parent = e.Parent();
      const bool caption = e.GetComponent<Button>() || (parent && parent->GetComponent<Button>());
      // A caption keeps clear of its button's ends; any text stays inside its box's height.
      if (caption && oneWidth > width - 8.f) fault = "touches its button's ends";
      if (h > (top - bottom) * 1.25f + 2.f) fault = "spills out of its box";
      // Glyph boxes carry the font's line gap above and below the letters.
      const float ink = h * 0.7f;
      const int column = static_cast<int>(label->alignment) % 3;
      const float x0 = column == 0 ? left : column == 1 ? (left + right - w) / 2 : right - w;
      const float cy = (bottom + top) / 2;
      boxes.push_back({x0, cy - ink / 2, x0 + w, cy + ink / 2, PathOf(e) + " \"" + label->text + "\"", fault});
    });
    return boxes;
  }

  std::string Overlaps() {
    const std::vector<Box> boxes = TextBoxes();
    std::ostringstream out;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        if (a.left < b.right - 1 && b.left < a.right - 1 && a.bottom < b.top - 1 && b.bottom < a.top - 1)
          out << "  " << a.who << "\n    overlaps " << b.who << "\n";
      }
    for (const Box& b : boxes)
      if (!b.fault.empty()) out << "  " << b.who << " " << b.fault << "\n";
    for (const Box& b : boxes)
      if (b.left < -641 || b.right > 641 || b.bottom < -361 || b.top > 361)
        out << "  " << b.who << " leaves the screen\n";
    return out.str();
  }

  fs::path folder_;
  float scale_ = 1.f;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<ViewRenderer> view_;
};

TEST_F(TableScreensTest, FullTableMidHandShowsNoOverlappingText) {
  FullTableMidHand();
  ASSERT_EQ(Seat(2).handNameText->text, "Pair");
  Seat(1).acceptSideShowGO->SetActive(true);  // the answer to a side show, where it is drawn
  Save("table-mid-hand.png");
  EXPECT_EQ(Overlaps(), "");
}

TEST_F(TableScreensTest, WinnerMomentShowsNoOverlappingText) {
  FullTableMidHand();
  Apply(Response("user_winner", {R"({"position":"0","totalAmount":"12100","chips":"1262000"})"}));
  Advance(1.2);
  ASSERT_EQ(Table().tableMessageText->text, "You won 12,100");
  Save("table-winner.png");
  EXPECT_EQ(Overlaps(), "");
}

TEST_F(TableScreensTest, FourColourDeckAndLargerTextShowNoOverlappingText) {
  view.displayOptions->SetFourColourDeck(true);
  view.displayOptions->SetLargeText(true);
  FullTableMidHand();
  Save("table-four-colour.png");
  EXPECT_EQ(Overlaps(), "");
}

// The smallest window the game allows draws the same table at half size: its texts, made at
// their smaller size, still keep clear of each other.
TEST_F(TableScreensTest, FullTableInTheSmallestWindowShowsNoOverlappingText) {
  OpenCanvas(static_cast<float>(RenderWindowOptions::kMinimumHeight) / 720.f);
  FullTableMidHand();
  Save("table-smallest-window.png");
  EXPECT_EQ(Overlaps(), "");
}

// What `--table private` shows: the player alone at a new private table, its code to share, the
// table's limits along the bottom, the empty seats as places to sit.
TEST_F(TableScreensTest, AloneAtAPrivateTableShowsNoOverlappingText) {
  Apply(Response("get_table_info", {R"({"type":"private","bootedAmountChips":"100","private_table_code":"K7Q2XM",)"
                                    R"("maxChaal":"12800","maxPotLimit":"102400","maxBlind":"4","forceDeduct":"500"})"}));
  SeatPlayers(0, {});
  ASSERT_EQ(Table().messageText->text, "Waiting for other players...");
  Save("table-private-alone.png");
  EXPECT_EQ(Overlaps(), "");
}

// The connectivity watch's signal picture at each level of measured speed, and offline, where
// the last measured speed no longer counts.
TEST_F(TableScreensTest, TheSignalPictureShowsEachLevel) {
  FullTableMidHand();
  struct Level {
    double speed;
    bool online;
    const char* sprite;
  };
  const Level levels[] = {{150, true, "signal:4"}, {75, true, "signal:3"}, {30, true, "signal:2"},
                          {10, true, "signal:1"}, {150, false, "signal:1"}};
  const Image* signal = scenes.ActiveScene()->Root().Find("Bars/Signal")->GetComponent<Image>();
  for (const Level& level : levels) {
    gm->internetSpeed = level.speed;
    gm->isConnectedToInternet = level.online;
    Advance(0.1);
    EXPECT_EQ(signal->sprite, level.sprite) << level.speed;
    std::string name = std::string("table-") + (level.online ? "" : "offline-") + level.sprite + ".png";
    name[name.find(':')] = '-';
    Save(name);
    EXPECT_TRUE(view_->Sprites().Knows(level.sprite));
  }
  EXPECT_EQ(Overlaps(), "");
}

// The emojis and gifts as the server's bundles paint them: the gift window while its bundle
// downloads, the emoji window with every emoji but the last downloaded (that one still under its
// cover, one more half way down) and an emoji grown on a seat, then the gift window with the
// bundle's gifts and a gift landing.
TEST_F(TableScreensTest, BundleEmojisAndGiftsAreDrawnFromTheDownloadedBundles) {
  FullTableMidHand();
  TableElements& t = Table();
  auto panel = [](ViewElement* holder) {
    return holder->Find("Download")->GetComponent<DownloadAssetBundle>();
  };
  for (int i = 0; i < server::BundleMaker::kEmojis - 2; ++i) {
    panel(t.localGiftItems[static_cast<std::size_t>(i)])->DownloadAsset();
    http.Succeed(http.Last().id, server::BundleMaker::Emoji(i));
    Frame();
  }
  t.giftsGO->GetComponent<Animator>()->SetBool("isopen", true);
  panel(t.giftsGO)->DownloadAsset();
  http.Progress(http.Last().id, 0.45);
  Advance(0.5);
  Save("table-gift-download.png");
  EXPECT_EQ(Overlaps(), "");
  http.Succeed(http.Last().id, server::BundleMaker::Gifts());
  Frame();
  t.CloseGiftPopup();
  panel(t.localGiftItems[10])->DownloadAsset();
  http.Progress(http.Last().id, 0.6);
  Advance(0.2);
  Apply(Response("send_items", {R"({"type":"local","firstPerson":"p1","secondPerson":"p1","itemNumber":"emoji_1"})"}));
  Advance(0.4);
  t.emojiGO->GetComponent<Animator>()->SetBool("isopen", true);
  Advance(0.5);
  Save("table-bundle-emojis.png");
  EXPECT_EQ(Overlaps(), "");
  EXPECT_GE(view_->Pictures().Cached(), 10u) << "the bundle pictures were not drawn";

  t.CloseEmojiPopup();
  Apply(Response("send_items", {R"({"type":"nonlocal","firstPerson":"p3","secondPerson":"p4","itemNumber":"4"})"}));
  Advance(1.5);
  t.giftsGO->GetComponent<Animator>()->SetBool("isopen", true);
  Advance(0.5);
  Save("table-bundle-gifts.png");
  EXPECT_EQ(Overlaps(), "");
}

}  // namespace
}  // namespace kp::test
