/*
 * Puts a download panel over each emoji and in the gift window of a table already built, and swaps
 * in the pictures when a bundle is ready. Add makes the panels, lets CountEmojis hook a shared
 * tally to the emoji ones, and only then wires the buttons and calls Begin, so the listeners are
 * in place before a panel starts. Those listeners hold plain pointers and references into the
 * scene's tree.
 */
#include "scenes/BundlePanels.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "backend/GameContext.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/core/Engine.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneParts.h"
#include "scenes/TableSceneBuilder.h"
#include "table/DownloadAssetBundle.h"
#include "table/InstantiateGiftsAnimation.h"
#include "table/TableElements.h"

namespace kp {

using namespace scene_parts;

namespace {

// A null element or picture, or an element without an Image, leaves what is shown unchanged.
void SetPicture(ViewElement* element, std::shared_ptr<const Picture> picture) {
  if (!element || !picture) return;
  if (Image* image = element->GetComponent<Image>()) image->picture = std::move(picture);
}

DownloadAssetBundle& Panel(ViewElement& element, GameContext& context, BundleCache* bundles,
                           std::string name, TableElements& t) {
  // The component sits on the very element it takes as its downloadUI. It keeps a pointer to the
  // table elements, not a copy, so they must outlive its use of them.
  DownloadAssetBundle& panel = element.AddComponent<DownloadAssetBundle>(context, bundles, std::move(name));
  panel.downloadUI = &element;
  panel.tableElements = &t;
  return panel;
}

// A dim cover over the emoji with an arrow to press and the bar of its download.
DownloadAssetBundle& EmojiPanel(ViewElement& item, GameContext& context, BundleCache* bundles,
                                const std::string& name, TableElements& t) {
  ViewElement& cover = Node(item, "Download", {0.f, 0.f}, item.Size());
  Image& dim = cover.AddComponent<Image>();
  dim.sprite = "ui:panel";
  dim.color = Color::FromBytes(10, 12, 24, 170);
  DownloadAssetBundle& panel = Panel(cover, context, bundles, name, t);
  panel.downloadButton = &cover.AddComponent<Button>();
  ViewElement& arrow = Node(cover, "Arrow", {0.f, 6.f}, {30.f, 30.f});
  arrow.AddComponent<Image>().sprite = "ui:download";
  panel.downloadButtonImage = &arrow;
  panel.progressSlider = &Bar(cover, "Progress", {0.f, -22.f}, {50.f, 8.f});
  panel.onBundleReady.AddListener([&item](const AssetBundle& bundle) { SetPicture(&item, bundle.Main()); });
  return panel;
}

// The gift window's choices, the flying gifts and where they land take the bundle's pictures of
// their kind ("rose", "rose_arrival"); a kind the bundle lacks keeps its stand-in.
void ShowGiftPictures(const TableSceneView& view, const AssetBundle& bundle) {
  const TableElements& t = *view.tableElements;
  for (std::size_t i = 0; i < t.nonLocalGiftItems.size(); ++i) {
    ViewElement* flying = t.nonLocalGiftItems[i];
    if (!flying) continue;
    // The element's name is the lookup key: a flying gift named "rose" takes "rose" for itself and
    // its button, and "rose_arrival" for its landing.
    const std::string kind = flying->Name();
    SetPicture(flying, bundle.Find(kind));
    // Buttons pair with flying gifts by index; the button list may be shorter or hold nulls.
    if (i < view.nonLocalGiftButtons.size() && view.nonLocalGiftButtons[i])
      SetPicture(&view.nonLocalGiftButtons[i]->Owner(), bundle.Find(kind));
    if (const auto* arrival = flying->GetComponent<InstantiateGiftsAnimation>())
      SetPicture(arrival->giftAnimation, bundle.Find(kind + "_arrival"));
  }
}

DownloadAssetBundle& GiftPanel(const TableSceneView& view, GameContext& context, BundleCache* bundles) {
  // giftsGO is dereferenced unchecked; Add makes this panel only when it is set.
  TableElements& t = *view.tableElements;
  ViewElement& row = Node(*t.giftsGO, "Download", {0.f, 72.f}, {440.f, 44.f});
  DownloadAssetBundle& panel = Panel(row, context, bundles, BundlePanels::kGiftBundle, t);
  LabelledButton button = ButtonNode(row, "Button", {-90.f, 0.f}, {240.f, 40.f}, "Download gifts");
  button.label->fontSize = 18;
  button.label->Owner().SetLocalPosition({14.f, 0.f, 0.f});  // clear of the arrow
  panel.downloadButton = button.button;
  ViewElement& arrow = Node(button.button->Owner(), "Arrow", {-92.f, 0.f}, {26.f, 26.f});
  arrow.AddComponent<Image>().sprite = "ui:download";
  panel.downloadButtonImage = &arrow;
  panel.progressSlider = &Bar(row, "Progress", {120.f, 0.f}, {150.f, 10.f});
  for (Button* choice : view.nonLocalGiftButtons)
    if (choice) panel.giftItems.push_back(&choice->Owner());
  // The view is captured by value, so the listener does not depend on the caller's object; the
  // elements it points to must still exist when the bundle comes.
  panel.onBundleReady.AddListener([view](const AssetBundle& bundle) { ShowGiftPictures(view, bundle); });
  return panel;
}

// How this table's start got its emojis: from the cache, downloaded, failed, or left for a
// press. The tally lives as long as the panels' listeners that share it.
void CountEmojis(const std::vector<DownloadAssetBundle*>& emojis, GameContext& context) {
  struct Tally {
    Engine& engine;
    // Reads the engine declared above it. Members are initialised in declaration order, so the two
    // must not be swapped.
    double start = engine.Time();
    std::size_t cached = 0, downloaded = 0, failed = 0, waiting = 0, total = 0;
    void Settle() const {
      // With 6 emojis, 2 cached, 3 downloaded and 1 waiting add up to 6 and the line is logged; at
      // a sum of 5 it stays silent.
      if (cached + downloaded + failed + waiting == total)
        spdlog::info("emoji bundles: {} downloaded, {} from the cache, {} failed, {} not asked for, in {:.3f} s",
                     downloaded, cached, failed, waiting, engine.Time() - start);
    }
  };
  const SettingsStore& settings = context.settings;
  auto tally = std::make_shared<Tally>(Tally{context.engine});
  tally->total = emojis.size();
  for (DownloadAssetBundle* panel : emojis) {
    const bool marked = settings.HasKey(panel->url);
    // Taken before Begin, so the ready listener can tell a bundle that was already there from one
    // fetched by this start.
    const bool kept = panel->Kept();
    if (!marked && !panel->downloadOnStart) {
      ++tally->waiting;
      continue;
    }
    // The lambda below is copied into two listeners; sharing the flag lets only the panel's first
    // outcome count, whichever copy runs.
    auto counted = std::make_shared<bool>(false);
    auto count = [tally, counted](std::size_t Tally::*outcome) {
      if (*counted) return;  // a later press is not this start's
      *counted = true;
      ++((*tally).*outcome);
      tally->Settle();
    };
    panel->onBundleReady.AddListener(
        [count, kept](const AssetBundle&) { count(kept ? &Tally::cached : &Tally::downloaded); });
    panel->onDownloadFailed.AddListener([count] { count(&Tally::failed); });
  }
  // When every panel is waiting, no listener was added that could log the line later. An empty
  // list lands here too, as 0 equals 0.
  if (tally->waiting == tally->total) tally->Settle();
}

}  // namespace

std::vector<DownloadAssetBundle*> BundlePanels::Add(const TableSceneView& view, GameContext& context,
                                                    BundleCache* bundles, bool emojisAtStart) {
  TableElements& t = *view.tableElements;
  std::vector<DownloadAssetBundle*> panels;
  for (std::size_t i = 0; i < t.localGiftItems.size() && i < view.localGiftNames.size(); ++i)
    if (ViewElement* item = t.localGiftItems[i]) {
      panels.push_back(&EmojiPanel(*item, context, bundles, view.localGiftNames[i], t));
      // Must be set before CountEmojis, which reads it to decide which panels are waiting.
      panels.back()->downloadOnStart = emojisAtStart;
    }
  if (bundles) CountEmojis(panels, context);
  // Added after the count, which keeps the gift bundle out of the emoji tally.
  if (t.giftsGO) panels.push_back(&GiftPanel(view, context, bundles));
  for (DownloadAssetBundle* panel : panels) {
    panel->downloadButton->onClick.AddListener([panel] { panel->DownloadAsset(); });
    panel->Begin();
  }
  return panels;
}

}  // namespace kp
