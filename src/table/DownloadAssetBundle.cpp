/*
 * Takes a bundle from the cache to the scene by one of two ways: a marked one is opened silently
 * by Begin, an unmarked one goes through StartDownload with locked buttons and a moving slider.
 * Both hand the bundle over through onBundleReady. The settings entry under the bundle's name
 * decides between them and is written only after a download succeeds. At most one download runs at
 * a time, guarded by isDownloadStarted. The view fields must be set before Begin.
 */
#include "table/DownloadAssetBundle.h"

#include <spdlog/spdlog.h>

#include <cstdio>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "platform/bundle/BundleCache.h"
#include "platform/scene/Button.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "table/TableElements.h"

namespace kp {

DownloadAssetBundle::DownloadAssetBundle(GameContext& context, BundleCache* bundles, std::string url)
    : url(std::move(url)), context_(context), bundles_(bundles) {}

// The cache's callbacks hold this object, so a load still open is cancelled before it goes; a
// request_ of 0 means there is none.
DownloadAssetBundle::~DownloadAssetBundle() {
  if (request_ && bundles_) bundles_->Cancel(request_);
}

// The cache's progress callback only stores the fraction; this step carries it to the slider once
// a frame while a download runs.
void DownloadAssetBundle::Awake() {
  RunEveryFrame([this] {
    if (!isDownloadStarted) return;
    if (progressSlider) progressSlider->SetValue(static_cast<float>(progress_));
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%g", progress_);
    DebugPrint(std::string("Progress : ") + fraction);
  });
}

bool DownloadAssetBundle::Marked() const { return context_.settings.HasKey(url); }

// The bare name is the settings key, while this full address together with kVersion is what the
// cache is asked for.
std::string DownloadAssetBundle::Address() const {
  return (context_.url ? context_.url->BundleFolderURL() : std::string()) + url;
}

bool DownloadAssetBundle::Kept() const { return bundles_ && bundles_->Has(Address(), kVersion); }

void DownloadAssetBundle::Begin() {
  if (!Marked()) {
    if (downloadOnStart) StartDownload(false);
    return;
  }
  if (downloadUI) downloadUI->SetActive(false);
  OpenMarked();
}

// A marked bundle is in the cache; the cache downloads it again if the file went missing.
void DownloadAssetBundle::OpenMarked() {
  // Without a cache, or with a name that IsSafeName turns down, neither event fires.
  if (!bundles_ || !AssetBundle::IsSafeName(url)) return;
  // No progress callback is passed, since the panel with its slider is already hidden.
  request_ = bundles_->Load(Address(), kVersion, {},
                            [this](std::shared_ptr<const AssetBundle> bundle, const std::string&) {
                              request_ = 0;
                              if (bundle)
                                onBundleReady.Invoke(*bundle);
                              else
                                onDownloadFailed.Invoke();
                            });
}

void DownloadAssetBundle::DownloadAsset() { StartDownload(true); }

void DownloadAssetBundle::StartDownload(bool announce) {
  // A press during a running download changes nothing, not even whether toasts are shown.
  if (isDownloadStarted) return;
  announce_ = announce;
  if (announce_) Toast("Download Started...");
  isDownloadStarted = true;
  progress_ = 0;
  DisableButtons();
  DebugPrint("Download Started");
  // A bundle that cannot be requested ends through the same path as a failed download, so the
  // buttons locked above come back and onDownloadFailed fires.
  if (!bundles_ || !AssetBundle::IsSafeName(url)) {
    OnDownloaded(nullptr, "the bundle \"" + url + "\" cannot be downloaded here");
    return;
  }
  request_ = bundles_->Load(Address(), kVersion, [this](double f) { progress_ = f; },
                            [this](std::shared_ptr<const AssetBundle> bundle, const std::string& error) {
                              // Reset before the outcome is handled, so the destructor has no
                              // finished request to cancel.
                              request_ = 0;
                              OnDownloaded(bundle, error);
                            });
}

void DownloadAssetBundle::OnDownloaded(const std::shared_ptr<const AssetBundle>& bundle,
                                       const std::string& error) {
  // Cleared before any event fires, so a handler of onDownloadFailed may start another try
  // straight away.
  isDownloadStarted = false;
  if (!bundle) {
    spdlog::error("the bundle {} was not downloaded: {}", url, error);
    if (announce_) Toast("Download Failed, please try again...");
    if (progressSlider) progressSlider->SetValue(0.f);
    EnableButtons();
    onDownloadFailed.Invoke();
    return;
  }
  // Marked() asks only whether the key exists, so the value itself is not read here. The mark is
  // set before the event, so handlers already find it in the settings.
  context_.settings.SetInt(url, 1);
  DebugPrint("Download Finished");
  if (announce_) Toast("Download Completed...");
  if (downloadUI) downloadUI->SetActive(false);
  EnableButtons();
  onBundleReady.Invoke(*bundle);
}

// Chosen anew at each call: the scene's own list wins if it has entries, then the table's gift
// items, and with no table the empty own list.
std::vector<ViewElement*>& DownloadAssetBundle::Items() {
  return giftItems.empty() && tableElements ? tableElements->localGiftItems : giftItems;
}

// Null items and items without a Button are passed over.
void DownloadAssetBundle::SetButtons(bool interactable) {
  for (ViewElement* item : Items())
    if (Button* button = item ? item->GetComponent<Button>() : nullptr) button->interactable = interactable;
  if (downloadButton) downloadButton->interactable = interactable;
}

void DownloadAssetBundle::DisableButtons() {
  SetButtons(false);
  if (downloadButtonImage) downloadButtonImage->SetActive(false);
}

void DownloadAssetBundle::EnableButtons() {
  SetButtons(true);
  if (downloadButtonImage) downloadButtonImage->SetActive(true);
}

void DownloadAssetBundle::DebugPrint(std::string_view message) const {
  if (context_.url) context_.url->DebugPrint(message);
}

void DownloadAssetBundle::Toast(std::string_view message) const {
  if (context_.gameManager) context_.gameManager->ShowToast(message, false);
}

}  // namespace kp
